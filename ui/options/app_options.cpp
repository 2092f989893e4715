// The options record: construction, the member table and the lookups by name.
#include "ui/options/app_options.h"

#include "ClassEngine/slider_range.h"
#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "ui/options/option_values.h"

QUIL_MEMBERS(ui::SavedPoint)
QUIL_MEMBER(_float, x);
QUIL_MEMBER(_float, y);
QUIL_MEMBER(_float, z);
QUIL_MEMBERS_END

namespace ui {

namespace {

int g_sectionMask = -1;

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() > 0) return;
    for (const char* entry : entries) e->AddName(entry);
}

}  // namespace

int OptionsSectionMask() { return g_sectionMask; }
void SetOptionsSectionMask(int mask) { g_sectionMask = mask; }

AppOptions::AppOptions() {
    opt::LightDirX = -0.450733f;
    opt::LightDirY = -0.013461f;
    opt::LightDirZ = 0.602237f;
    opt::LightAmbient = 0.0f;
    app::RecomputeWorkerCount(false);
}

int AppOptions::GetMemberMask() { return g_sectionMask; }

BaseClass* AppOptions::CreateInstance() {
    auto* made = new AppOptions();
    made->RegisterMembers();  // re-binds the parents of the object members
    return made;
}

ClassRecord* AppOptions::GetClassRecord() {
    static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
    return record;
}

void AppOptions::CheckVariable(BaseClass* handler, const char* typeName, int size, const char* name) {
    if (!handler->IsCompatibleType(typeName, size))
        ClassEngineError("Incompartible type used for %s %s::%s : %s", typeName, kClassName, name,
                         handler->GetClassName());
}

void AppOptions::Index(int* variable, const char* name, const char* enumName, int section) {
    Plain<_index>(variable, name, section, EnumeratorRegistry::GetOrCreate(enumName));
}

void AppOptions::IntSlider(int* variable, const char* name, int section, int minimum, int maximum,
                           int defaultValue) {
    SetPendingStatic();
    ClassRecord* record = ClassRegistry::GetOrCreateRecord(CtrlISlider::kClassName);
    if (!record->prototype) {
        GetTypeHandler<CtrlISlider>();
        SetPendingStatic();  // the lookup may have registered members
    }
    BaseClass* handler = record->prototype ? record->prototype->CreateInstance() : new CtrlISlider();
    auto* range = new IntSliderRange{minimum, maximum, defaultValue};
    RegisterMember(this, handler, variable, name, range, kClassName, 0, section);
    CheckVariable(handler, "int", sizeof(int), name);
}

void AppOptions::FloatSlider(float* variable, const char* name, int section, float minimum, float maximum,
                             float defaultValue) {
    SetPendingStatic();
    ClassRecord* record = ClassRegistry::GetOrCreateRecord(CtrlFSlider::kClassName);
    if (!record->prototype) {
        GetTypeHandler<CtrlFSlider>();
        SetPendingStatic();
    }
    BaseClass* handler = record->prototype ? record->prototype->CreateInstance() : new CtrlFSlider();
    auto* range = new FloatSliderRange();
    range->minimum = minimum;
    range->maximum = maximum;
    range->defaultValue = defaultValue;
    RegisterMember(this, handler, variable, name, range, kClassName, 0, section);
    CheckVariable(handler, "float", sizeof(float), name);
}

void AppOptions::RegisterMembers() {
    RegistryLock::Lock();
    ClassRecord* record = GetClassRecord();
    // Every call: the shared containers take this instance as their parent.
    if (record) {
        for (int i = 0; i < record->MemberCount(); ++i) {
            MemberEntry* e = record->Member(i);
            if (e && e->handler && e->handler->HasMembers())
                static_cast<BaseClass*>(e->AddressIn(this))->SetParentRecursive(this);
        }
    }
    if (!record || record->MemberCount() > 0) {
        RegistryLock::Unlock();
        return;
    }
    PendingFlags().Clear();
    FillWhenEmpty("BGIMAGEUSAGE", {"GradientBackground", "ImageBackground", "PanoramaBackground"});
    FillWhenEmpty("TBNNORM", {"NormalizeBbyT", "NormalizeTbyB", "DontNormalize"});
    FillWhenEmpty("NORMMETHOD", {"Quil_normals", "Maya_normals"});
    FillWhenEmpty("PENMSG", {"NOTHING", "ShowDepth", "ShowRadius", "ShowOpacity", "ShowSpecularity",
                             "ShowFocalShift", "ShowFalloff", "ShowPenPressure"});
    RegisterAuxMembers();
    RegisterThemeMembers();
    RegisterMainMembers();
    RegistryLock::Unlock();
}

AppOptions& Options() {
    static AppOptions* options = new AppOptions();
    return *options;
}

namespace {

MemberEntry* FindOption(const char* name) {
    if (!name) return nullptr;
    AppOptions& o = Options();
    o.RegisterMembers();
    ClassRecord* record = o.GetClassRecord();
    if (!record) return nullptr;
    for (int i = 0; i < record->MemberCount(); ++i) {
        MemberEntry* e = record->Member(i);
        if (e && e->name && std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

}  // namespace

bool OptionFloatByName(const char* name, float* out) {
    MemberEntry* e = FindOption(name);
    if (!e || !dynamic_cast<_float*>(e->handler) || !out) return false;
    *out = *static_cast<float*>(e->AddressIn(&Options()));
    return true;
}

bool NewestRecentFile(std::string* out) {
    ClassArray<_str>& recent = opt::RecentFiles();
    if (recent.NValues <= 0 || !recent[recent.NValues - 1]) return false;
    *out = recent[recent.NValues - 1]->c_str();
    return true;
}

float OptionFloat(const char* name, float fallback) {
    float v = fallback;
    return OptionFloatByName(name, &v) ? v : fallback;
}

}  // namespace ui
