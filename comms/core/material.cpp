#include "comms/core/material.h"

namespace comms {

// ---- Library -------------------------------------------------------------------

namespace {
cMaterialLibrary* gLibrary = nullptr;
const char* const kKindNames[] = {"None", "Bump", "Cartoon", "Glass", "Decal", "Interface"};
}  // namespace

const char* cMaterial::GetKindName(int kind) { return kind >= 0 && kind <= 5 ? kKindNames[kind] : nullptr; }

cStr cMaterial::GetLabel(const cMaterial& material) {
    const int position = material.parent ? material.parent->IndexOf(&material) : -1;
    cStr label;
    label.AppendInt(position + 1);
    label.Append(". ");
    label.Append(material.name.c_str());
    if (const char* kind = GetKindName(material.GetKind())) {
        if (!material.name.IsEmpty()) label.Append(" ");
        label.Append("(");
        label.Append(kind);
        label.Append(")");
    }
    return label;
}

cMaterialSet::~cMaterialSet() {
    for (cMaterial* m : materials) delete m;
}

void cMaterialSet::Add(cMaterial* material) {
    materials.Add(material);
    material->SetParent(this);
}

int cMaterialSet::IndexOf(const cMaterial* material) const {
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] == material) return i;
    return -1;
}

int MakeMaterialRef(int category, int set, int material) { return category + set * 256 + material * 65536; }

cMaterialLibrary::~cMaterialLibrary() {
    for (auto& category : categories)
        for (cMaterialSet* s : category) delete s;
    if (gLibrary == this) gLibrary = nullptr;
}

cMaterialLibrary* cMaterialLibrary::Get() { return gLibrary; }
void cMaterialLibrary::Install(cMaterialLibrary* library) { gLibrary = library; }

int cMaterialLibrary::Find(const char* name) {
    if (!gLibrary) return -1;
    cList<cStr> parts;
    cStr::Split(name, parts, "._/\\");
    if (parts.count < 2) return -1;
    const auto& categories = gLibrary->categories;
    for (int c = 0; c < categories.count; ++c)
        for (int s = 0; s < categories[c].count; ++s) {
            const cMaterialSet* set = categories[c][s];
            if (StrICmp(set->name.c_str(), parts[0].c_str()) != 0) continue;
            for (int m = 0; m < set->materials.count; ++m) {
                cMaterial* material = set->materials[m];
                if (StrICmp(material->name.c_str(), parts[1].c_str()) != 0) continue;
                material->PrepareForUse();
                return MakeMaterialRef(c, s, m);
            }
        }
    return -1;
}

}  // namespace comms
