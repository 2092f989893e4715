#include "scene/model/import_texture_sizes.h"

#include <gtest/gtest.h>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace {

// The size record of one texture set in the import dialog.
class SizeRecord : public BaseClass {
    QUIL_REFLECTED(SizeRecord)
    int TEXTURE_SIZE_X = 2048;
    int CUSTOM_SIZE_X = 2048;
    int TEXTURE_SIZE_Y = 2048;
    int CUSTOM_SIZE_Y = 2048;
};

}  // namespace

QUIL_MEMBERS(SizeRecord)
QUIL_MEMBER(_int, TEXTURE_SIZE_X);
QUIL_MEMBER(_int, CUSTOM_SIZE_X);
QUIL_MEMBER(_int, TEXTURE_SIZE_Y);
QUIL_MEMBER(_int, CUSTOM_SIZE_Y);
QUIL_MEMBERS_END

namespace {

// The records of an open import dialog: its list and the remembered copy.
class ImportSizes : public ::testing::Test {
protected:
    int Sync() { return scene::SyncImportTextureSizes(&list, &remembered); }
    SizeRecord* Add(int tx, int cx, int ty, int cy) {
        auto* e = new SizeRecord();
        e->TEXTURE_SIZE_X = tx, e->CUSTOM_SIZE_X = cx, e->TEXTURE_SIZE_Y = ty, e->CUSTOM_SIZE_Y = cy;
        list.Add(e);
        return e;
    }
    ClassArray<SizeRecord> list;
    SizeRecord remembered;
};

TEST_F(ImportSizes, ChangingTheFirstWidthMakesItSquareAndOthersFollow) {
    SizeRecord* first = Add(2048, 2048, 2048, 2048);
    SizeRecord* same = Add(2048, 2048, 2048, 2048);
    SizeRecord* heightOnly = Add(1024, 1024, 2048, 1024);
    SizeRecord* other = Add(512, 512, 256, 256);
    EXPECT_EQ(Sync(), 1);  // unchanged: only the copy
    first->TEXTURE_SIZE_X = 4096;
    EXPECT_EQ(Sync(), 1);
    EXPECT_EQ(first->TEXTURE_SIZE_Y, 4096);
    EXPECT_EQ(first->CUSTOM_SIZE_X, 2048);  // custom sizes follow custom sizes only
    EXPECT_EQ(same->TEXTURE_SIZE_X, 4096);
    EXPECT_EQ(same->TEXTURE_SIZE_Y, 4096);
    EXPECT_EQ(heightOnly->TEXTURE_SIZE_X, 1024);
    EXPECT_EQ(heightOnly->TEXTURE_SIZE_Y, 4096);
    EXPECT_EQ(other->TEXTURE_SIZE_X, 512);
    EXPECT_EQ(other->TEXTURE_SIZE_Y, 256);
    EXPECT_EQ(remembered.TEXTURE_SIZE_X, 4096);  // the first entry was copied
    EXPECT_EQ(remembered.TEXTURE_SIZE_Y, 4096);
}

TEST_F(ImportSizes, ChangingOnlyTheFirstHeightMovesOnlyHeights) {
    SizeRecord* first = Add(2048, 2048, 2048, 2048);
    SizeRecord* same = Add(2048, 2048, 2048, 2048);
    SizeRecord* other = Add(2048, 2048, 1024, 2048);
    Sync();
    first->TEXTURE_SIZE_Y = 1024;
    first->CUSTOM_SIZE_Y = 512;
    Sync();
    EXPECT_EQ(first->TEXTURE_SIZE_X, 2048);
    EXPECT_EQ(same->TEXTURE_SIZE_X, 2048);
    EXPECT_EQ(same->TEXTURE_SIZE_Y, 1024);
    EXPECT_EQ(same->CUSTOM_SIZE_Y, 512);
    EXPECT_EQ(other->TEXTURE_SIZE_Y, 1024);  // was 1024, not the old height
    EXPECT_EQ(other->CUSTOM_SIZE_Y, 512);
    EXPECT_EQ(remembered.CUSTOM_SIZE_Y, 512);
}

TEST_F(ImportSizes, EmptyOrAbsentListGivesZero) {
    EXPECT_EQ(Sync(), 0);
    Add(1, 2, 3, 4);
    EXPECT_EQ(scene::SyncImportTextureSizes(nullptr, &remembered), 0);
    EXPECT_EQ(scene::SyncImportTextureSizes(&list, nullptr), 0);
    // No import dialog is open (no import runs here).
    EXPECT_EQ(scene::SyncImportTextureSizes(), 0);
    EXPECT_EQ(remembered.TEXTURE_SIZE_X, 2048);
}

}  // namespace
