/*
 * Publishes the fields of four reflected records to the class engine, gives them defaults and
 * keeps them current. Constructors reset the object, and a reset on a record that owns widgets
 * first frees them, since the defaults overwrite the pointers and ids that reach them. A texture
 * handle or widget id of -1 means there is none. The image record does its own work in Update,
 * while the transform and spline pass theirs, and the spline's button commands, on to class_hooks.
 */
#include "comms/class/records.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/class/class_hooks.h"
#include "comms/core/image.h"
#include "comms/class/enum.h"
#include "comms/class/members.h"
#include "comms/class/registration.h"

namespace comms {

// cColorEdit ----------------------------------------------------------------------

cColorEdit::cColorEdit() { ResetToDefaults(this); }

// The four sliders edit the components of m_Color in place, so they and the Color member share the
// same storage.
void cColorEdit::RegisterMembers() {
    if (!BeginRegistration()) return;
    RegisterValueMember<_cColor>(this, m_Color, "Color", "m_Color");
    // The mark holds for the next member added, here Red, and WriteXml skips members that carry
    // it. Without it each component would be saved a second time beside Color.
    SetNotSavedMark();
    // The range travels as the member's extra pointer. InheritMembers copies that pointer, so base
    // and derived records share one range object, which has to outlive both.
    RegisterValueMember<_cEditSliderF>(this, m_Color.r, "Red", "m_Color.r", new cRangeF{0.0f, 1.0f});
    SetNotSavedMark();
    RegisterValueMember<_cEditSliderF>(this, m_Color.g, "Green", "m_Color.g", new cRangeF{0.0f, 1.0f});
    SetNotSavedMark();
    RegisterValueMember<_cEditSliderF>(this, m_Color.b, "Blue", "m_Color.b", new cRangeF{0.0f, 1.0f});
    SetNotSavedMark();
    RegisterValueMember<_cEditSliderF>(this, m_Color.a, "Alpha", "m_Color.a", new cRangeF{0.0f, 1.0f});
    RegisterValueMember<_cSliderRangedF>(this, m_Modulator, "Modulator", "m_Modulator");
}

void cColorEdit::SetDefaults() {
    m_Color = cColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Starts the value at 1 in a range of 0 to 2.
    m_Modulator = cVec3(1.0f, 0.0f, 2.0f);
}

// cImageSwatchFile ----------------------------------------------------------------

cImageSwatchFile::cImageSwatchFile() { ResetToDefaults(this); }

cImageSwatchFile::~cImageSwatchFile() = default;

// LoadedFile stays unregistered, so XML neither stores nor restores it; Update fills it from File
// when it is empty.
void cImageSwatchFile::RegisterMembers() {
    if (!BeginRegistration()) return;
    RegisterValueMember<_cImageID>(this, Image, "Image", "Image");
    RegisterValueMember<_cLabel>(this, Info, "Info", "Info");
    RegisterValueMember<_cImageFile>(this, File, "File", "File");
}

// With no handle, the next Update loads File if one is set.
void cImageSwatchFile::SetDefaults() { Image = -1; }

cStr cImageSwatchFile::GetTreeCaption(bool* append) {
    // The caller may pass null when it doesn't need to know that the text is appended.
    if (append) *append = true;
    return File.IsEmpty() ? cStr() : cStr::Concat(" - ", File.text);
}

void cImageSwatchFile::DescribeImage() {
    // Clearing first means that each early return below leaves Info empty rather than describing
    // an earlier texture.
    Info.Clear();
    int width = 0, height = 0, depth = 0, format = 0, levels = 0;
    if (Image == -1 || !class_hooks::TextureInfo(Image, &width, &height, &depth, &format, &levels)) return;
    // The kind follows from height and depth, and decides how many dimensions are printed: width
    // alone for 1D, width and height for 2D, all three for 3D.
    const int kind = cImage::GetKind(height, depth);
    if (kind == cImage::KindNone) return;
    Info.AppendInt(width);
    if (kind != cImage::Kind1D) {
        Info.Append(" x ");
        Info.AppendInt(height);
    }
    if (kind == cImage::Kind3D) {
        Info.Append(" x ");
        Info.AppendInt(depth);
    }
    Info.Append(", ");
    Info.Append(cImage::GetFormatName(format));
    Info.Append(", ");
    Info.Append(cImage::GetKindName(kind));
    Info.Append(", ");
    // A count of 0 or 1 reads "No mipmaps"; 9 reads "9 mipmaps".
    if (levels <= 1) Info.Append("No");
    else Info.AppendInt(levels);
    Info.Append(" mipmaps");
}

// A changed path takes two calls: the first sees that File differs from LoadedFile and drops the
// handle to -1, the second finds -1 with a path set and loads it.
void cImageSwatchFile::Update() {
    if (Image == -1 && !File.IsEmpty()) {
        Image = hooks::LoadTextureWithSampler(File.text, -1);
        // A failed load also empties File, so the same path isn't tried again on each following
        // call.
        if (Image == -1) {
            LoadedFile.Clear();
            File.Clear();
            Info.Clear();
            return;
        }
        DescribeImage();
        // Remembers the path behind the handle, to be compared with File on later calls.
        LoadedFile = File;
    } else if (Image != -1 && File.IsEmpty()) {
        // Emptying File clears the texts only; the handle in Image stays as it is.
        Info.Clear();
        LoadedFile.Clear();
    } else if (Image != -1) {
        // A handle that came without a remembered path adopts the current File as its source.
        // After that, paths differing only in letter case count as the same file and cause no
        // reload.
        if (LoadedFile.IsEmpty()) LoadedFile = File;
        else if (strcasecmp(LoadedFile.text, File.text) != 0) Image = -1;
    }
}

// cTransform ----------------------------------------------------------------------

namespace {
// RegisterMembers and SetDefaults must look up the same name, so that the member shows the items
// filled in by the defaults.
const char* const kManipulatorEnum = "cTransform_Manipulator";
}

cTransform::cTransform() { ResetToDefaults(this); }

// Release has to run here, because virtual calls made from a base destructor would no longer reach
// this class's overrides.
cTransform::~cTransform() { Release(this); }

void cTransform::RegisterMembers() {
    if (!BeginRegistration()) return;
    RegisterValueMember<_cFloat3>(this, Scale, "Scale", "Scale");
    RegisterValueMember<_cFloat3>(this, Rotate, "Rotate", "Rotate");
    RegisterValueMember<_cFloat3>(this, Translate, "Translate", "Translate");
    RegisterValueMember<_cIndex>(this, ShowManipulator, "ShowManipulator", "ShowManipulator",
                                 FindOrCreateEnum(kManipulatorEnum));
    RegisterValueMember<_cBool>(this, ObjectSpace, "ObjectSpace", "ObjectSpace");
}

// Overwrites the manipulator pointers without freeing them, so FreeResources has to come first, as
// ResetToDefaults arranges.
void cTransform::SetDefaults() {
    Scale = cVec3(1.0f, 1.0f, 1.0f);
    ScaleManipulator = nullptr;
    RotateManipulator = nullptr;
    MoveManipulator = nullptr;
    cEnum* e = FindOrCreateEnum(kManipulatorEnum);
    // The enum is found by name and shared by all transforms, so it is emptied before refilling.
    // The count before each Add becomes the item's value: "No Manipulator" 0, "Move" 1, "Rotate"
    // 2, "Scale" 3, "Universal" 4.
    e->Clear();
    for (const char* item : {"No Manipulator", "Move", "Rotate", "Scale", "Universal"}) e->Add(item, e->GetCount());
    ObjectMatrix.SetIdentity();
    InverseObjectMatrix.SetIdentity();
}

void cTransform::FreeResources() {
    if (ScaleManipulator) class_hooks::DestroyManipulator(class_hooks::kScaleManipulator, ScaleManipulator);
    if (RotateManipulator) class_hooks::DestroyManipulator(class_hooks::kRotateManipulator, RotateManipulator);
    if (MoveManipulator) class_hooks::DestroyManipulator(class_hooks::kMoveManipulator, MoveManipulator);
    // Null pointers make a repeated call do nothing.
    ScaleManipulator = nullptr;
    RotateManipulator = nullptr;
    MoveManipulator = nullptr;
}

void cTransform::ResetToDefaults(void* object) {
    // Works on the object passed in, which need not be this instance; null skips the freeing.
    if (object) AsObject(object)->FreeResources();
    cClass::ResetToDefaults(object);
}

void cTransform::Update() { class_hooks::UpdateTransform(this); }

bool cTransform::IsMemberEnabled(const char* memberName) {
    // The numbers are enum positions, so only 0 (no manipulator) and 3 (scale) disable the member.
    // Reordering the items in SetDefaults means changing them here too.
    if (memberName && std::strcmp(memberName, "ObjectSpace") == 0)
        return ShowManipulator == 1 || ShowManipulator == 2 || ShowManipulator == 4;
    return true;
}

// cSpline_Node --------------------------------------------------------------------

cSpline_Node::cSpline_Node() { ResetToDefaults(this); }

cSpline_Node::~cSpline_Node() { Release(this); }

void cSpline_Node::RegisterMembers() {
    if (!BeginRegistration()) return;
    RegisterValueMember<_cFloat3>(this, CV0, "CV0", "CV0");
    RegisterValueMember<_cFloat3>(this, EP, "EP", "EP");
    RegisterValueMember<_cFloat3>(this, CV1, "CV1", "CV1");
}

void cSpline_Node::SetDefaults() {
    // Forgets the widget ids without removing the widgets, so this too relies on FreeResources
    // having run.
    HandleCV0 = HandleEP = HandleCV1 = -1;
    // The control points are placed relative to EP: with EP at (5, 0, 0) they land at (-5, 0, 0)
    // and (15, 0, 0).
    CV0 = EP - cVec3(10.0f, 0.0f, 0.0f);
    CV1 = EP + cVec3(10.0f, 0.0f, 0.0f);
}

void cSpline_Node::FreeResources() {
    // Walks over the addresses of the ids so that each can be set back to -1, which keeps a second
    // call from removing a widget twice.
    for (int32_t* id : {&HandleCV0, &HandleEP, &HandleCV1}) {
        if (*id != -1) class_hooks::RemoveWidgetById(*id, true);
        *id = -1;
    }
}

void cSpline_Node::ResetToDefaults(void* object) {
    if (object) AsObject(object)->FreeResources();
    cClass::ResetToDefaults(object);
}

namespace {
// "<index + 1>. <name>" for an element of its parent list, -1 when not in one.
int IndexInParent(cClass* self) {
    cClass* parent = self->GetParent();
    return parent ? parent->FindMemberIndex(self) : -1;
}
}  // namespace

cStr cSpline_Node::GetCaption() {
    char text[32];
    // The first node reads "1. Node"; one without a parent gets -1 + 1 and reads "0. Node".
    std::snprintf(text, sizeof text, "%d. Node", IndexInParent(this) + 1);
    return cStr(text);
}

// cSpline -------------------------------------------------------------------------

cSpline::cSpline() {
    SampleBounds.SetEmpty();
    ResetToDefaults(this);
}

cSpline::~cSpline() { Release(this); }

void cSpline::RegisterMembers() {
    if (!BeginRegistration()) return;
    {
        // Enters the node class ahead of the Nodes list. The temporary can go at once, since
        // RegisterClass keeps an instance of its own.
        cSpline_Node* temp = new cSpline_Node;
        RegisterPrototype(temp, nullptr);
        delete temp;
    }
    SetExpandedMark();
    // Besides adding the member, this makes the spline the parent of the embedded transform.
    RegisterObjectMember(this, Transform, "Transform", "Transform");
    RegisterButton(this, "&cSpline::CenterTransform", &cSpline::CenterTransform);
    SetExpandedMark();
    RegisterObjectMember(this, Nodes, "Nodes", "Nodes");
    RegisterValueMember<_cBool>(this, Closed, "Closed", "Closed");
    RegisterBareMember<_cSeparator>(this, "");
    RegisterButton(this, "&cSpline::SetUniformSampled", &cSpline::SetUniformSampled);
    RegisterValueMember<_cInt>(this, SetUniformSampledNodeCount, "SetUniformSampledNodeCount",
                               "SetUniformSampledNodeCount");
    RegisterButton(this, "&cSpline::SetAdaptiveSampled", &cSpline::SetAdaptiveSampled);
    RegisterValueMember<_cFloat>(this, SetAdaptiveSampledMaxErrSq, "SetAdaptiveSampledMaxErrSq",
                                 "SetAdaptiveSampledMaxErrSq");
}

void cSpline::SetDefaults() {
    EditingWidget = -1;
    SetUniformSampledNodeCount = 10;
    SetAdaptiveSampledMaxErrSq = 100.0f;
}

void cSpline::FreeResources() {
    // The editing widget is the spline's own drawing side, a separate widget
    // made for this spline alone: it goes with the spline.
    if (EditingWidget != -1) class_hooks::RemoveWidgetById(EditingWidget, true);
    EditingWidget = -1;
}

void cSpline::ResetToDefaults(void* object) {
    if (object) AsObject(object)->FreeResources();
    cClass::ResetToDefaults(object);
}

cStr cSpline::GetCaption() {
    cClass* parent = GetParent();
    const char* parentName = parent ? parent->GetClassName() : nullptr;
    // Only a direct parent that is a list of splines gives a number: index 2 reads "3. Spline".
    // Embedded in any other record, the caption is plain "Spline".
    if (parentName && std::strcmp(parentName, "cClassList.cSpline") == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%d. Spline", IndexInParent(this) + 1);
        return cStr(text);
    }
    return cStr("Spline");
}

void cSpline::Update() { class_hooks::UpdateSpline(this); }

void cSpline::CenterTransform() { class_hooks::RunSplineCommand(this, class_hooks::kCenterTransform); }

void cSpline::SetUniformSampled() { class_hooks::RunSplineCommand(this, class_hooks::kSetUniformSampled); }

void cSpline::SetAdaptiveSampled() { class_hooks::RunSplineCommand(this, class_hooks::kSetAdaptiveSampled); }

}  // namespace comms
