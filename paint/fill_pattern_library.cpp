#include "paint/fill_pattern_library.h"

#include <cstdio>

#include "ClassEngine/xmlnode.h"
#include "app/filelist.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"

namespace paint {

namespace {

constexpr const char* kFolder = "FillPatterns";
constexpr const char* kFileName = "FillPatterns\\%04d.xml";

template <class T>
void AddBuiltIn(ClassArray<BasicDistortion>& list) {
    T probe;
    BaseClass::RegisterPrototype(&probe, nullptr);
    list.Add(new T());
}

void FillNames(const char* enumName, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(enumName);
    e->Clear();
    for (const char* name : names) e->AddName(name);
}

}  // namespace

ClassArray<BasicDistortion>& FillPatternList() {
    static auto* list = new ClassArray<BasicDistortion>();  // lives until exit
    return *list;
}

ClassPtr<BasicDistortion>& FillPatternPtr() {
    static auto* ptr = new ClassPtr<BasicDistortion>();
    return *ptr;
}

int& PreviousPatternIndex() {
    static int index = -1;
    return index;
}

void InitPatternsAndLists() {
    static bool done = false;
    if (done) return;
    done = true;
    ClassArray<BasicDistortion>& list = FillPatternList();
    AddBuiltIn<SimpleNoise>(list);
    AddBuiltIn<GaussianNoise>(list);
    AddBuiltIn<SinualShape>(list);
    AddBuiltIn<StepsShape>(list);
    AddBuiltIn<SawShape>(list);
    AddBuiltIn<HexShape>(list);
    AddBuiltIn<RandSpheresShape>(list);
    AddBuiltIn<FractalPores>(list);
    AddBuiltIn<FractalPimples>(list);
    AddBuiltIn<FractalNoise>(list);
    AddBuiltIn<FractalNoise2>(list);
    AddBuiltIn<FractalNoise3>(list);
    AddBuiltIn<FractalNoise4>(list);
    AddBuiltIn<FractalWood1>(list);
    AddBuiltIn<FractalWood2>(list);
    AddBuiltIn<FractalWood3>(list);
    {
        CustomPattern probe;
        BaseClass::RegisterPrototype(&probe, nullptr);
    }
    LoadPatternLibrary();
    FillNames("FGRTYPE", {"FG_BG_GRADIENT", "NO_CLR_GRADIENT", "FADE_GRADIENT"});
    FillNames("FGRSHAPE", {"GR_LINEAR", "GR_SPHERICAL"});
}

void BuildDistortionList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE");
    e->Clear();
    e->Add("NO_DISTORTION", e->GetCount());
    ClassArray<BasicDistortion>& list = FillPatternList();
    int unnamed = 1;
    for (int i = 0; i < list.Count(); ++i) {
        BasicDistortion* p = list[i];
        char label[512];
        if (auto* custom = dynamic_cast<CustomPattern*>(p)) {
            if (custom->Name.c_str()[0])
                std::snprintf(label, sizeof label, "#Custom: %s", custom->Name.c_str());
            else
                std::snprintf(label, sizeof label, "#Custom #%d", unnamed++);
        } else {
            std::snprintf(label, sizeof label, "%s", p ? p->GetClassName() : "NULL");
        }
        e->Add(label, i + 1);
    }
    e->Add("CUSTOM_DISTORTION", e->GetCount());
    FillNames("MTL_MAPTYPE", {"CUBE_MAPPING", "UV-MAPPING"});
}

void SavePatternLibrary() {
    comms::cIO::CreateFolders(kFolder);
    comms::cList<comms::cStr> files;
    app::CollectFiles(kFolder, "*.xml", files);
    for (int i = 0; i < files.count; ++i) comms::cIO::RemoveFile(files[i].c_str());
    ClassArray<BasicDistortion>& list = FillPatternList();
    for (int j = 0; j < list.Count(); ++j) {
        auto* custom = dynamic_cast<CustomPattern*>(list[j]);
        if (!custom) continue;
        char path[64];
        std::snprintf(path, sizeof path, kFileName, j);
        if (!custom->SaveXmlFile(path)) comms::LogMessage("Fill pattern %d not saved to %s", j, path);
    }
}

void LoadPatternLibrary() {
    comms::cList<comms::cStr> files;
    app::CollectFiles(kFolder, "*.xml", files);
    ClassArray<BasicDistortion>& list = FillPatternList();
    for (int i = 0; i < files.count; ++i) {
        const char* path = files[i].c_str();
        auto* pattern = new CustomPattern();
        XmlNode tree;
        if (tree.Load(path)) {
            ErrorCollector errors;
            pattern->LoadFromXml(&tree, pattern, &errors, nullptr);
            if (errors.text.TextOr("")[0]) comms::LogMessage("Fill pattern %s: %s", path, errors.text.TextOr(""));
        } else {
            comms::LogMessage("Fill pattern %s could not be read; kept with its defaults", path);
        }
        list.Add(pattern);
    }
}

}  // namespace paint
