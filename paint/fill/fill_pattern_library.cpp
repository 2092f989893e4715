#include "paint/fill/fill_pattern_library.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "ClassEngine/xmlnode.h"
#include "app/services/file_listing.h"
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

void FillNames(Enumerator* e, std::initializer_list<const char*> names) {
    e->Clear();
    for (const char* name : names) e->AddName(name);
}

bool& ListBuilt() {
    static bool built = false;
    return built;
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
    if (ListBuilt()) return;
    ListBuilt() = true;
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
    // The mapping names first: the library files name their mapping by them.
    FillNames(EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE"), {"CUBE_MAPPING", "UV-MAPPING"});
    LoadPatternLibrary();
    FillNames(EnumeratorRegistry::GetOrCreate("FGRTYPE"), {"FG_BG_GRADIENT", "NO_CLR_GRADIENT", "FADE_GRADIENT"});
    FillNames(EnumeratorRegistry::GetOrCreate("FGRSHAPE"), {"GR_LINEAR", "GR_SPHERICAL"});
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
                // Long names are cut to fit the label.
                std::snprintf(label, sizeof label, "#Custom: %.502s", custom->Name.c_str());
            else
                std::snprintf(label, sizeof label, "#Custom #%d", unnamed++);
        } else {
            std::snprintf(label, sizeof label, "%s", p ? p->GetClassName() : "");
        }
        e->Add(label, i + 1);
    }
    e->Add("CUSTOM_DISTORTION", e->GetCount());
    FillNames(EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE"), {"CUBE_MAPPING", "UV-MAPPING"});
}

namespace {

// The name part of a listed path.
std::string BaseName(const char* path) {
    std::string p(path ? path : "");
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The path as the disk knows it.
std::string DiskPath(const char* path) {
    std::string p(comms::cIO::FullPath(path).text);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

}  // namespace

void SavePatternLibrary() {
    // Before the list is built it holds none of the folder's patterns:
    // rewriting the folder then would lose them.
    if (!ListBuilt()) return;
    comms::cIO::CreateFolders(kFolder);
    // Every pattern goes to its numbered file through a temporary file, so a
    // failed write leaves that file as it was.
    std::set<std::string> written;
    bool allWritten = true;
    ClassArray<BasicDistortion>& list = FillPatternList();
    for (int j = 0; j < list.Count(); ++j) {
        auto* custom = dynamic_cast<CustomPattern*>(list[j]);
        if (!custom) continue;
        char path[64];
        std::snprintf(path, sizeof path, kFileName, j);
        written.insert(Lower(BaseName(path)));
        if (!custom->SaveXmlFile(comms::cIO::FullPath(path).text)) {
            comms::LogMessage("Fill pattern %d not saved to %s", j, path);
            allWritten = false;
        }
    }
    // Only a complete save removes what the list no longer holds: the files
    // of deleted patterns and those loaded under other names.
    if (!allWritten) return;
    comms::cList<comms::cStr> files;
    app::CollectFiles(kFolder, "*.xml", files);
    for (int i = 0; i < files.count; ++i)
        if (!written.count(Lower(BaseName(files[i].c_str())))) comms::cIO::RemoveFile(files[i].c_str());
}

void LoadPatternLibrary() {
    comms::cList<comms::cStr> files;
    app::CollectFiles(kFolder, "*.xml", files);
    ClassArray<BasicDistortion>& list = FillPatternList();
    for (int i = 0; i < files.count; ++i) {
        const char* path = files[i].c_str();
        auto* pattern = new CustomPattern();
        XmlNode tree;
        if (tree.Load(comms::cIO::FullPath(path).text)) {
            pattern->RegisterMembers();
            for (int c = 0; c < tree.ChildCount(); ++c) {
                const char* tag = tree.Child(c)->GetTag();
                if (!pattern->GetMemberEntryByName(tag))
                    comms::LogMessage("Fill pattern %s: unknown member \"%s\" skipped", path, tag);
            }
            ErrorCollector errors;  // quiet: what cannot be read keeps its default
            pattern->LoadFromXml(&tree, pattern, &errors, nullptr);
        } else {
            // The file is kept aside, so the next save cannot overwrite what
            // may still be recovered by hand.
            const std::string from = DiskPath(path);
            const std::string to = from + ".bad";
            std::error_code ec;
            std::filesystem::rename(from, to, ec);
            if (ec)
                comms::LogMessage("Fill pattern %s could not be read; kept with its defaults", path);
            else
                comms::LogMessage("Fill pattern %s could not be read; kept with its defaults, the file moved to %s",
                                  path, to.c_str());
        }
        list.Add(pattern);
    }
}

}  // namespace paint
