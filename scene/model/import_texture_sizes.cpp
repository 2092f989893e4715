#include "scene/model/import_texture_sizes.h"

#include <cstring>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "io/exchange/model_import.h"

namespace scene {

namespace {

// The int storage of a reflected int member, null when there is none. The
// whole member table is searched: a custom size is hidden by the record's
// member mask while its axis is not "CustomSize", and still follows.
int* IntMember(BaseClass* record, const char* name) {
    if (!record) return nullptr;
    record->RegisterMembers();
    ClassRecord* table = record->GetClassRecord();
    const int count = table ? table->MemberCount() : 0;
    for (int t = 0; t < count; ++t) {
        const char* member = record->GetMemberName(kTableIndexBase + t);
        if (!member || std::strcmp(member, name) != 0) continue;
        if (!dynamic_cast<_int*>(record->GetMemberHandler(kTableIndexBase + t))) return nullptr;
        return static_cast<int*>(record->GetMemberAddress(kTableIndexBase + t, record));
    }
    return nullptr;
}

struct Sizes {
    int* textureX;
    int* customX;
    int* textureY;
    int* customY;
    bool Complete() const { return textureX && customX && textureY && customY; }
};

Sizes SizesOf(BaseClass* record) {
    return {IntMember(record, "TEXTURE_SIZE_X"), IntMember(record, "CUSTOM_SIZE_X"),
            IntMember(record, "TEXTURE_SIZE_Y"), IntMember(record, "CUSTOM_SIZE_Y")};
}

}  // namespace

int SyncImportTextureSizes() {
    BaseClass* listRecord = nullptr;
    BaseClass* remembered = nullptr;
    if (!io::ImportTextureSizeRecords(&listRecord, &remembered)) return 0;
    return SyncImportTextureSizes(listRecord, remembered);
}

int SyncImportTextureSizes(BaseClass* listRecord, BaseClass* remembered) {
    auto* list = dynamic_cast<ClassArrayBase*>(listRecord);
    if (!list || list->ElementCount() == 0 || !remembered) return 0;
    BaseClass* first = list->ElementAt(0);
    const Sizes F = SizesOf(first), R = SizesOf(remembered);
    if (!F.Complete() || !R.Complete()) return 0;
    if (*F.textureX == *R.textureX && *F.customX == *R.customX) {
        if (*F.textureY != *R.textureY || *F.customY != *R.customY) {
            for (int i = 1; i < list->ElementCount(); ++i) {
                const Sizes E = SizesOf(list->ElementAt(i));
                if (!E.Complete()) continue;
                if (*E.textureY == *R.textureY) *E.textureY = *F.textureY;
                if (*E.customY == *R.customY) *E.customY = *F.customY;
            }
        }
    } else {
        // The first set's width changed: sets with the old width follow, and
        // their height takes the new width.
        for (int i = 0; i < list->ElementCount(); ++i) {
            const Sizes E = SizesOf(list->ElementAt(i));
            if (!E.Complete()) continue;
            if (*E.textureX == *R.textureX) *E.textureX = *F.textureX;
            if (*E.customX == *R.customX) *E.customX = *F.customX;
            if (*E.textureY == *R.textureX) *E.textureY = *F.textureX;
            if (*E.customY == *R.customX) *E.customY = *F.customX;
        }
    }
    return first->CopyTo(remembered, false) ? 1 : 0;
}

}  // namespace scene
