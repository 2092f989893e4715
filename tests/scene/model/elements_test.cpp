/*
 * Checks the element records of a paint scene: defaults, the order and flags of registered
 * members, the XML round trip, and the commands that add or delete elements. The round trip writes
 * whole element arrays to text, reads them into fresh arrays and compares field by field, which
 * needs the element classes registered first. Most tests use local objects, but the deletion test
 * has to fill the global AppScene, because DeleteElm ignores elements outside it. That test also
 * scripts the dialog answers and empties AppScene when it ends.
 */
#include "scene/model/elements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/modal_answers.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/support/recording_hooks.h"
#include "ui/kit/modal_dialog.h"

namespace scene {
namespace {

// The element classes as the registry knows them (created by class name).
void RegisterElementClasses() {
    // The returned handlers are dropped; each call is made for the registration it leaves behind.
    // XmlRoundTrip needs this before its first load.
    GetTypeHandler<OneMaterial>();
    GetTypeHandler<OneMtlInUVSet>();
    GetTypeHandler<RTUVSet>();
    GetTypeHandler<OneSubObject>();
    GetTypeHandler<MRenderTarget>();
    GetTypeHandler<VMapType>();
    GetTypeHandler<OneLayerInfo>();
}

// Returns a std::string copy, because the buffer behind c_str() belongs to the local _str and goes
// away with it.
template <class T>
std::string Xml(T& object) {
    _str text;
    object.SaveXmlToString(&text);
    return text.c_str();
}

// Fills object in place, so callers pass a freshly made array; whatever it holds afterwards came
// from the text or from the defaults.
template <class T>
void Load(T& object, const std::string& xml) {
    _str text(xml.c_str());
    object.LoadXmlFromString(&text);
}

// RegisterMembers has to run before the record is read. Names come back in registration order, so
// a position in the result is also the index to pass to record->Member().
std::vector<std::string> MemberNames(BaseClass& object) {
    object.RegisterMembers();
    std::vector<std::string> names;
    ClassRecord* record = object.GetClassRecord();
    for (int i = 0; i < record->MemberCount(); ++i) names.push_back(record->Member(i)->name);
    return names;
}

// An array's class name is the prefix "ClassArray." followed by its element's class name. The
// defaults are not all zero: LinkedLayer and HiddenMaskOwner start at -1 and both transparency and
// specular factors at 1, so a zero-filled record is not a default one.
TEST(ElementRecords, ClassNamesAndDefaults) {
    EXPECT_STREQ(ClassArray<OneMaterial>().GetClassName(), "ClassArray.OneMaterial");
    EXPECT_STREQ(ClassArray<RTUVSet>().GetClassName(), "ClassArray.RTUVSet");
    EXPECT_STREQ(ClassArray<OneMtlInUVSet>().GetClassName(), "ClassArray.OneMtlInUVSet");
    EXPECT_STREQ(ClassArray<OneSubObject>().GetClassName(), "ClassArray.OneSubObject");
    EXPECT_STREQ(ClassArray<MRenderTarget>().GetClassName(), "ClassArray.MRenderTarget");
    EXPECT_STREQ(ClassArray<VMapType>().GetClassName(), "ClassArray.VMapType");
    EXPECT_STREQ(ClassArray<SubFaceList>().GetClassName(), "ClassArray.SubFaceList");
    EXPECT_STREQ(ClassArray<OneLayerInfo>().GetClassName(), "ClassArray.OneLayerInfo");

    RTUVSet set;
    EXPECT_EQ(set.TexSizeX, 2048);
    EXPECT_EQ(set.TexSizeY, 2048);
    EXPECT_EQ(set.MtlsList.Count(), 0);
    MRenderTarget rt;
    // XmlRoundTrip relies on this -1 to show that a texture slot was not saved.
    for (int t : rt.Textures) EXPECT_EQ(t, -1);
    EXPECT_EQ(rt.Grid, nullptr);
    OneMaterial m;
    EXPECT_TRUE(m.Visible);
    EXPECT_FALSE(m.Locked);
    EXPECT_EQ(m.RTIndex, 0);
    OneLayerInfo layer;
    EXPECT_TRUE(layer.Visible);
    EXPECT_EQ(layer.DepthTransparency, 1.0f);
    EXPECT_EQ(layer.SpecularMod, 1.0f);
    EXPECT_EQ(layer.LinkedLayer, -1);
    EXPECT_EQ(layer.HiddenMaskOwner, -1);
}

TEST(ElementRecords, MembersRegisterInOrderWithTheirFlags) {
    // Made before the first registration, so that a message box raised by any of them is recorded
    // for the check at the end.
    testing_support::RecordingHooks hooks;
    OneMaterial m;
    EXPECT_EQ(MemberNames(m), (std::vector<std::string>{"Name", "4", "Visible", "Locked", "&OneMaterial::DeleteElm",
                                                        "", "TexName", "UseLimitAngle", "LimitAngle", "RTIndex"}));
    // The indexes below are positions in the list above, where "4", the command and the empty name
    // count too: Member(5) is the empty name and Member(9) is RTIndex.
    ClassRecord* r = m.GetClassRecord();
    EXPECT_EQ(r->Member(0)->hiddenInPanel, 1);  // flag 2
    EXPECT_EQ(r->Member(1)->isStatic, 1);       // flags 3, 4
    EXPECT_EQ(r->Member(1)->noSave, 1);
    EXPECT_EQ(r->Member(5)->noSave, 1);         // flag 4
    EXPECT_EQ(r->Member(5)->hiddenInPanel, 0);
    EXPECT_EQ(r->Member(9)->hiddenInPanel, 1);
    EXPECT_EQ(r->Member(2)->hiddenInPanel, 0);

    // Registered names need not match the C++ fields: TexSizeX and TexSizeY appear as uvTexSizeX
    // and uvTexSizeY.
    RTUVSet set;
    EXPECT_EQ(MemberNames(set), (std::vector<std::string>{"Name", "uvTexSizeX", "uvTexSizeY", "MatList", "162",
                                                          "MtlsList", "&RTUVSet::AddMaterial", "D"}));
    OneMtlInUVSet entry;
    EXPECT_EQ(MemberNames(entry),
              (std::vector<std::string>{"2433", "*MtlIndex", "$MtlIndex", "&OneMtlInUVSet::DeleteUVMtl"}));
    OneSubObject object;
    EXPECT_EQ(MemberNames(object),
              (std::vector<std::string>{"Name", "4", "Visible", "Locked", "&OneSubObject::DeleteElm", ""}));
    MRenderTarget rt;
    EXPECT_EQ(MemberNames(rt), (std::vector<std::string>{"Name", "rtSizeX", "rtSizeY", "SubPatchLevel",
                                                         "DrawMicrovertices", "SkipNormalmap",
                                                         "UseExternalTexture", "ExtTextureName"}));
    VMapType type;
    EXPECT_EQ(MemberNames(type), (std::vector<std::string>{"Name", "Type"}));
    OneLayerInfo layer;
    // Only the count and one position are checked for layers. A member inserted before LinkedLayer
    // moves it from 15 and fails here, even if the count is updated.
    EXPECT_EQ(MemberNames(layer).size(), 18u);
    EXPECT_EQ(MemberNames(layer)[15], "LinkedLayer");
    // Every member's storage matched its handler.
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.boxes[0].text;
}

// Values are chosen to differ from the defaults, such as Visible false against true or TexSizeX
// 4096 against 2048, so a field lost on the way shows up. Widths and heights differ from each
// other, so a swap shows too.
TEST(ElementRecords, XmlRoundTrip) {
    RegisterElementClasses();
    PaintScene s;
    auto* m = new OneMaterial();
    m->Name.Set("Skin");
    m->TexName.Set("skin.png");
    m->Visible = false;
    m->Locked = true;
    m->UseLimitAngle = true;
    m->LimitAngle = 45.5f;
    m->RTIndex = 2;
    s.Materials.Add(m);
    auto* m2 = new OneMaterial();
    m2->Name.Set("Eyes");
    s.Materials.Add(m2);
    // Called once both materials are in place and before the sets are written, because a set's
    // entry is saved as a material name, "#Eyes" for index 1, and not as a number.
    RebuildMaterialTypeList(s);

    ClassArray<RTUVSet> sets;
    auto* set = new RTUVSet();
    set->Name.Set("Skin");
    set->TexSizeX = 4096;
    set->TexSizeY = 1024;
    set->AddMaterial();
    set->AddMaterial();
    // Both new entries start at index 0. Changing only the second makes them distinct, so the
    // loaded order can be checked.
    set->MtlsList[1]->MtlIndex = 1;
    sets.Add(set);

    ClassArray<MRenderTarget> targets;
    auto* rt = new MRenderTarget();
    rt->Name.Set("Target");
    rt->rtSizeX = 512;
    rt->rtSizeY = 256;
    rt->SubPatchLevel = 2;
    rt->SkipNormalmap = true;
    rt->UseExternalTexture = true;
    rt->ExtTextureName.Set("ext.dds");
    rt->Textures[0] = 5;  // not saved
    targets.Add(rt);

    ClassArray<OneSubObject> objects;
    auto* o = new OneSubObject();
    o->Name.Set("Body");
    o->Locked = true;
    objects.Add(o);

    ClassArray<VMapType> types;
    auto* t = new VMapType();
    t->Name.Set("WGHT");
    t->Type = 7;
    types.Add(t);

    ClassArray<OneLayerInfo> layers;
    auto* layer = new OneLayerInfo();
    layer->Name.Set("Layer 1");
    layer->LayerID = 4;
    layer->UseAsWeightmap = 2;
    layer->EmbossPower = 2.5f;
    layers.Add(layer);

    PaintScene back;
    Load(back.Materials, Xml(s.Materials));
    ClassArray<RTUVSet> setsBack;
    Load(setsBack, Xml(sets));
    ClassArray<MRenderTarget> targetsBack;
    Load(targetsBack, Xml(targets));
    ClassArray<OneSubObject> objectsBack;
    Load(objectsBack, Xml(objects));
    ClassArray<VMapType> typesBack;
    Load(typesBack, Xml(types));
    ClassArray<OneLayerInfo> layersBack;
    Load(layersBack, Xml(layers));

    ASSERT_EQ(back.Materials.Count(), 2);
    OneMaterial* mb = back.Materials[0];
    EXPECT_STREQ(mb->Name.c_str(), "Skin");
    EXPECT_STREQ(mb->TexName.c_str(), "skin.png");
    EXPECT_FALSE(mb->Visible);
    EXPECT_TRUE(mb->Locked);
    EXPECT_TRUE(mb->UseLimitAngle);
    EXPECT_FLOAT_EQ(mb->LimitAngle, 45.5f);
    EXPECT_EQ(mb->RTIndex, 2);
    // Loading has to link an element to the array that now holds it, just as adding one does.
    EXPECT_EQ(mb->parent, &back.Materials);
    EXPECT_STREQ(back.Materials[1]->Name.c_str(), "Eyes");

    ASSERT_EQ(setsBack.Count(), 1);
    EXPECT_STREQ(setsBack[0]->Name.c_str(), "Skin");
    EXPECT_EQ(setsBack[0]->TexSizeX, 4096);
    EXPECT_EQ(setsBack[0]->TexSizeY, 1024);
    ASSERT_EQ(setsBack[0]->MtlsList.Count(), 2);
    EXPECT_EQ(setsBack[0]->MtlsList[0]->MtlIndex, 0);
    EXPECT_EQ(setsBack[0]->MtlsList[1]->MtlIndex, 1);
    EXPECT_NE(Xml(sets).find("#Eyes"), std::string::npos);  // saved by material name

    ASSERT_EQ(targetsBack.Count(), 1);
    MRenderTarget* rb = targetsBack[0];
    EXPECT_STREQ(rb->Name.c_str(), "Target");
    EXPECT_EQ(rb->rtSizeX, 512);
    EXPECT_EQ(rb->rtSizeY, 256);
    EXPECT_EQ(rb->SubPatchLevel, 2);
    EXPECT_TRUE(rb->SkipNormalmap);
    // Left unset in the source while the flags next to it are true, so a mix-up between the flags
    // would show here.
    EXPECT_FALSE(rb->DrawMicrovertices);
    EXPECT_TRUE(rb->UseExternalTexture);
    EXPECT_STREQ(rb->ExtTextureName.c_str(), "ext.dds");
    // The 5 stored before saving must not come back; the slot keeps its default.
    EXPECT_EQ(rb->Textures[0], -1);

    ASSERT_EQ(objectsBack.Count(), 1);
    EXPECT_STREQ(objectsBack[0]->Name.c_str(), "Body");
    EXPECT_TRUE(objectsBack[0]->Visible);
    EXPECT_TRUE(objectsBack[0]->Locked);

    ASSERT_EQ(typesBack.Count(), 1);
    EXPECT_STREQ(typesBack[0]->Name.c_str(), "WGHT");
    EXPECT_EQ(typesBack[0]->Type, 7);

    ASSERT_EQ(layersBack.Count(), 1);
    EXPECT_STREQ(layersBack[0]->Name.c_str(), "Layer 1");
    EXPECT_EQ(layersBack[0]->LayerID, 4);
    EXPECT_EQ(layersBack[0]->UseAsWeightmap, 2);
    EXPECT_FLOAT_EQ(layersBack[0]->EmbossPower, 2.5f);
    EXPECT_NE(Xml(layers).find("wmSignedWeightmap"), std::string::npos);
}

TEST(ElementCommands, MaterialEntriesAddAndRemoveThemselves) {
    RTUVSet set;
    set.AddMaterial();
    set.AddMaterial();
    ASSERT_EQ(set.MtlsList.Count(), 2);
    EXPECT_EQ(set.MtlsList[0]->parent, &set.MtlsList);
    EXPECT_EQ(set.MtlsList[1]->MtlIndex, 0);
    // Kept from before the deletion, to show that the survivor is the same object moved down to
    // index 0 and not a copy.
    OneMtlInUVSet* second = set.MtlsList[1];
    set.MtlsList[0]->DeleteUVMtl();
    ASSERT_EQ(set.MtlsList.Count(), 1);
    EXPECT_EQ(set.MtlsList[0], second);

    // An entry whose parent is not a material list stays where it is.
    OneMtlInUVSet loose;
    // Both entries here are local variables, so the command must not try to delete them.
    loose.DeleteUVMtl();
    ClassArray<OneSubObject> other;
    OneMtlInUVSet misplaced;
    // This sets only the link; the entry is never added to other. The array's element type is the
    // wrong one, which the command has to notice before treating the parent as its list.
    misplaced.SetParent(&other);
    misplaced.DeleteUVMtl();
    EXPECT_EQ(misplaced.parent, &other);
}

// Answers modal dialogs from a prepared list, so no user is needed, and records what was asked and
// with which buttons. It starts with 1, which is Yes.
struct DialogRecorder {
    testing_support::ModalAnswers answers{{1}};
};

TEST(ElementCommands, DeletingAnElementAsksAndDeletesOnlyOnYes) {
    DialogRecorder rec;
    // Not in the application's scene: no question, nothing deleted.
    OneMaterial stray;
    // The prepared answer is still Yes, so only the check for membership in AppScene keeps these
    // two from being deleted.
    stray.DeleteElm();
    OneSubObject strayObject;
    strayObject.DeleteElm();
    EXPECT_TRUE(rec.answers.asked.empty());

    AppScene.Materials.Add(new OneMaterial());
    AppScene.Materials.Add(new OneMaterial());
    AppScene.SubObjects.Add(new OneSubObject());
    rec.answers.answers = {2};  // No
    {
        // The panel's button runs the command member on its storage: the
        // material itself.
        BaseClass* handler = nullptr;
        void *address = nullptr, *extra = nullptr;
        OneMaterial* m = AppScene.Materials[1];
        // The lookup fills handler, address and extra. The assertion ends the test on failure,
        // before the null handler could be used.
        ASSERT_TRUE(m->FindMemberByName("&OneMaterial::DeleteElm", handler, address, extra, m));
        EXPECT_EQ(address, m);
        ASSERT_TRUE(handler->IsMethod());
        handler->Invoke(address, nullptr);
    }
    EXPECT_EQ(AppScene.Materials.Count(), 2);
    rec.answers.answers = {1};  // Yes
    AppScene.Materials[1]->DeleteElm();
    // No face uses any element: the clean-up after the deletion drops them.
    EXPECT_EQ(AppScene.Materials.Count(), 0);
    // Nobody deleted the sub-object directly; the clean-up after the material's deletion covers
    // sub-objects as well. That is why the next step has to add a new one.
    EXPECT_EQ(AppScene.SubObjects.Count(), 0);
    AppScene.SubObjects.Add(new OneSubObject());
    // No new answer is set for this question; the earlier Yes is expected to serve again.
    AppScene.SubObjects[0]->DeleteElm();
    EXPECT_EQ(AppScene.SubObjects.Count(), 0);
    // The warning is the text, the element's question the caption.
    EXPECT_EQ(rec.answers.asked, (std::vector<std::string>{"NOT_UNDOABLE|DELETE_MATERIAL",
                                                           "NOT_UNDOABLE|DELETE_MATERIAL",
                                                           "NOT_UNDOABLE|DELETE_OBJECT"}));
    EXPECT_EQ(rec.answers.buttons[0], ui::DialogButtonsYesNo);
    // AppScene is global and outlives the test, so nothing may stay in it for the tests that
    // follow.
    AppScene.Clear(true);
}

}  // namespace
}  // namespace scene
