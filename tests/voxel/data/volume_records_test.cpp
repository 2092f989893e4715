// The volume record payload, its layer-tree trailer, the cache-file payload
// and the sample run code.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <random>
#include <vector>

#include <fstream>
#include <string>
#include <gtest/gtest.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_file.h"
#include "voxel/data/volume_records.h"
#include "voxel/layers/volume_cache.h"
#include "voxel/cells/sample_runs.h"
#include "comms/core/cio.h"

namespace voxel {
namespace {

// The damaged-file box, naming what was not loaded.
bool ToldBroken(const std::string& asked, const std::string& what) {
    // A match needs three things: the text starts with "#", holds a list line beginning with the
    // given words, and ends with the caption.
    const std::string caption = "|FileIsBroken";
    // The length is tested before the subtraction below, because sizes are unsigned and a text
    // shorter than the caption would wrap to a huge offset.
    return asked.rfind("#", 0) == 0 && asked.find("\n- " + what) != std::string::npos && asked.size() > caption.size() &&
           asked.compare(asked.size() - caption.size(), caption.size(), caption) == 0;
}

// Copies the whole buffer from its start, wherever the read position stands, and leaves that
// position alone.
std::vector<uint8_t> Bytes(MemoryBinStream& s) { return std::vector<uint8_t>(s.Data(), s.Data() + s.Size()); }

// Gives the bare code of the values. The number of values is not part of it, so a reader has to
// know the count beforehand.
std::vector<uint8_t> Encode(const std::vector<uint16_t>& v) {
    MemoryBinStream s;
    WriteSampleRuns(s, v.data(), int(v.size()));
    return Bytes(s);
}

TEST(SampleRuns, GreedyCodeOfRepeatsAndDifferences) {
    std::vector<uint16_t> equal(729, 0x1234);
    // The first value is stored low byte first. The other 728 are repeats, and one code byte
    // covers at most 219 of them: 219 + 219 + 219 + 71 = 728.
    EXPECT_EQ(Encode(equal), (std::vector<uint8_t>{0x34, 0x12, 219, 219, 219, 71}));

    // 37 values, each one more than the one before: 36 differences.
    std::vector<uint16_t> ramp(37);
    for (int i = 0; i < 37; ++i) ramp[size_t(i)] = uint16_t(0x7FF0 + i);
    // Bytes above 220 announce differences, 220 + n for n of them, each 16 bits wide. 255
    // therefore covers 35, the most one byte can announce, and the last of the 36 needs a 221 of
    // its own.
    std::vector<uint8_t> want{0xF0, 0x7F, 255};
    for (int i = 0; i < 35; ++i) want.insert(want.end(), {1, 0});
    want.insert(want.end(), {221, 1, 0});
    EXPECT_EQ(Encode(ramp), want);

    // A difference wraps modulo 65536.
    EXPECT_EQ(Encode({0xFFFF, 0x0000}), (std::vector<uint8_t>{0xFF, 0xFF, 221, 1, 0}));
}

TEST(SampleRuns, RoundTripAndHostileCodes) {
    // The seed is fixed so that a failing round can be repeated.
    std::mt19937 rng(7);
    std::vector<uint16_t> v(729);
    for (int round = 0; round < 20; ++round) {
        // About one value in four is random and the others copy the value before them, which mixes
        // repeats and differences of varying length in one block.
        for (size_t i = 0; i < v.size(); ++i) v[i] = (rng() % 4 == 0) ? uint16_t(rng()) : (i ? v[i - 1] : 0);
        MemoryBinStream s;
        WriteSampleRuns(s, v.data(), 729);
        s.WriteDWORD(0);  // something always follows the code
        std::vector<uint16_t> back(729, 0);
        s.SetReadPos(0);
        ASSERT_TRUE(ReadSampleRuns(s, back.data(), 729));
        ASSERT_EQ(back, v);
        // The reader must stop exactly before the four bytes of the word written last, or whatever
        // follows a block would be read out of step.
        EXPECT_EQ(s.ReadPos(), s.Size() - 4);
    }
    // Empty runs (0 and 220) are accepted; a run past the end stops there.
    MemoryBinStream s;
    // The first value is 5, codes 0 and 220 add nothing, and 3 repeats the value three times. That
    // makes the four values asked for, so the difference announced by 221 must not be applied.
    const uint8_t code[] = {5, 0, 0, 220, 3, 221, 2, 0, 0, 0, 0, 0};
    s.Write(code, sizeof code);
    s.SetReadPos(0);
    // The buffer is longer than the count asked for and filled with a marker, so a write past the
    // fourth value shows.
    std::vector<uint16_t> out(12, 0xEEEE);
    EXPECT_TRUE(ReadSampleRuns(s, out.data(), 4));
    EXPECT_EQ(out[3], 5);
    EXPECT_EQ(out[4], 0xEEEE);
    // A cut code leaves the rest untouched.
    MemoryBinStream cut;
    // First value 9 and a repeat of 100 describe only 101 of the 729 values before the bytes end.
    // The read fails, and the repeat is not applied either: the second value keeps its 1.
    const uint8_t head[] = {9, 0, 100};
    cut.Write(head, sizeof head);
    cut.SetReadPos(0);
    std::vector<uint16_t> part(729, 1);
    EXPECT_FALSE(ReadSampleRuns(cut, part.data(), 729));
    EXPECT_EQ(part[1], 1);
}

// ---------------------------------------------------------------------------

class VolumeRecords : public testing::VoxelScene {
protected:
    // Gives each test a folder of its own as both working folder and program folder, so the
    // relative names used below resolve inside it.
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_vol3_");
        saved = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // Relative names lie in the program's folder: the cache files too.
        savedProgram = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(folder.c_str()).text);
    }
    // Both folders are put back before the temporary one is deleted, so the process does not stay
    // in a folder that no longer exists.
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedProgram.c_str());
        std::filesystem::current_path(saved);
        testing_support::RemoveTree(folder);
        VoxelScene::TearDown();
    }

    // A volume with a uniform cell, a cell with samples and one cell empty.
    static VolumeObject* SampleVolume(const char* name, int32_t x0 = 0) {
        // Builds the volume that the tests share. The offset x0 shifts its cells along x, which
        // lets a caller choose coordinates that do or do not fit 16 bits.
        VolumeObject* v = NewVolume();
        v->name.Set(name);
        // The new volume is already in the list, so the first one gets 1001, the second 1002, and
        // volumes built one after another have different ids.
        v->volumeId = 1000 + VolumeList.Count();
        VoxelCell* full = v->GetCell(x0, 0, 0, true);
        full->uniform = 0xFFFF;
        full->flags = kCellInside;
        VoxelCell* c = v->GetCell(x0 + 1, 0, 0, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        // Over 729 samples the values climb to 728 * 90 = 65520, which still fits 16 bits, so each
        // sample has its own value and a shifted read is noticed.
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 90);
        // The samples differ, so the block is kept; the cell stays the one with real samples.
        c->CompactIfUniform(true, false);
        c->flags |= kCellMark;
        v->GetCell(x0 + 2, 0, 0, true);  // empty: pruned by the writer
        return v;
    }
    // A surface-mode cell mesh of one triangle with ids and a colour layer.
    static void AddMesh(VolumeObject* v, int32_t x, int32_t y, int32_t z) {
        // Adds the cell when it is not there yet, so the mesh may sit in a cell without samples of
        // its own.
        VoxelCell* c = v->GetCell(x, y, z, true);
        c->EnsureMesh();
        for (int i = 0; i < 3; ++i) {
            CellVertex vert{};
            vert.position[0] = float(i), vert.position[1] = float(i * 2), vert.normal[2] = 1;
            vert.edgeCode = uint16_t(i);
            c->mesh->vertices.Add(vert);
            // Base vertices, indices and ids are added along with each vertex, so that all these
            // arrays have the same length and order.
            c->mesh->baseVertices.Add(vert);
            c->mesh->indices.Add(uint16_t(i));
            // The ids are 10, 11 and 12, and the last one also carries the flag bit, so a test can
            // see whether flag and number both survive.
            c->mesh->vertexIds.Add(uint32_t(10 + i) | (i == 2 ? kLatticeEdgeIdBit : 0));
        }
        // The layer is taken after the vertices are in, as its colours are set by index below
        // without being sized here.
        CellMeshLayer* layer = c->mesh->GetLayer(7);
        for (int i = 0; i < 3; ++i) layer->Colors[i] = 0xFF000000u + uint32_t(i);
    }

    std::string folder;
    std::string savedProgram;
    std::filesystem::path saved;
};

// Copies the first four bytes, since a byte buffer must not be read through a pointer to a wider
// type.
uint32_t Header(MemoryBinStream& s) {
    uint32_t h;
    std::memcpy(&h, s.Data(), 4);
    return h;
}

TEST_F(VolumeRecords, HeaderVersionFollowsCoordinatesAndIds) {
    VolumeObject* v = SampleVolume("A");
    MemoryBinStream plain, ids;
    WriteVolumeRecords(v, plain, nullptr, false, false);
    WriteVolumeRecords(v, ids, nullptr, false, true);
    // The last argument of the writer decides on ids: with them the header word changes from 5 to
    // 0x185.
    EXPECT_EQ(Header(plain), 5u);
    EXPECT_EQ(Header(ids), 0x185u);
    // Writing changes the live volume: the writer removes the empty cell from it and does not
    // merely leave it out of the payload.
    EXPECT_EQ(v->FindCell(2, 0, 0), nullptr);  // the empty cell went

    // -32768 is the lowest value of a signed 16-bit number, and a cell there already moves the
    // whole payload to version 6.
    v->GetCell(-32768, 0, 0, true)->uniform = 0x9000;
    MemoryBinStream wide, wideIds;
    WriteVolumeRecords(v, wide, nullptr, false, false);
    WriteVolumeRecords(v, wideIds, nullptr, false, true);
    EXPECT_EQ(Header(wide), 6u);
    EXPECT_EQ(Header(wideIds), 0x186u);
    // Version 6 wraps every cell in markers.
    int starts = 0, ends = 0;
    // Markers may begin at any byte, so the scan moves on by one byte and joins two at a time.
    // Other data can match by chance, which is why the checks below set lower limits and not exact
    // counts.
    for (int i = 0; i + 1 < wide.Size(); ++i) {
        const uint16_t w = uint16_t(wide.Data()[i] | wide.Data()[i + 1] << 8);
        starts += w == kCellStartMarker;
        ends += w == kVolumeEndMarker;
    }
    // Three cells are left after the pruning: the uniform one, the one with samples and the one at
    // -32768.
    EXPECT_GE(starts, 3);
    EXPECT_GE(ends, 1);
}

TEST_F(VolumeRecords, SceneLoadRoundTripOfBothVersionsAndModes) {
    // Offset 0 keeps the coordinates within 16 bits and gives version 5; 40000 is above 32767 and
    // needs version 6.
    for (int32_t x0 : {0, 40000}) {
        for (bool surface : {false, true}) {
            Reset();
            VolumeObject* v = SampleVolume("Body", x0);
            v->color = 0xFF112233u;
            comms::cMat4 m;
            m.SetIdentity();
            // One translation and one scale entry are changed, so a matrix that was reset or
            // transposed on the way would show.
            m.m[12] = 5, m.m[0] = 2;
            v->SetTransform(m);
            v->surfaceMode = surface;
            AddMesh(v, x0 + 3, 1, 1);
            // AddMesh writes its ids directly, so the pool is told that 12 is the highest one in
            // use.
            v->vertexIdPool.lastIssued = 12;
            AddBranch(&VoxLayerTree, v)->Name.Set("Body");
            MemoryBinStream s;
            WriteVolumeRecords(v, s, nullptr, true, true);
            // The tree is emptied first, so the branch checked at the end can only come from the
            // payload's trailer.
            VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
            s.SetReadPos(0);
            ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
            // The read has to end exactly at the last byte, trailer included.
            EXPECT_EQ(s.ReadPos(), s.Size());
            // A scene load creates a new volume even though one of the same name and id is still
            // in the list; the one just read is last.
            ASSERT_EQ(VolumeList.Count(), 2);
            VolumeObject* r = VolumeList[1];
            EXPECT_STREQ(r->name.c_str(), "Body");
            EXPECT_EQ(r->color, 0xFF112233u);
            EXPECT_EQ(r->surfaceMode, surface ? 1 : 0);
            EXPECT_FLOAT_EQ(r->volumeToWorld.m[12], 5);
            EXPECT_FLOAT_EQ(r->volumeToWorld.m[0], 2);
            const VoxelCell* full = r->FindCell(x0, 0, 0);
            ASSERT_NE(full, nullptr);
            EXPECT_EQ(full->uniform, 0xFFFF);
            // The uniform cell must come back without a sample block.
            EXPECT_EQ(full->samples, nullptr);
            const VoxelCell* c = r->FindCell(x0 + 1, 0, 0);
            ASSERT_NE(c, nullptr);
            ASSERT_NE(c->samples, nullptr);
            for (int i = 0; i < kSamplesPerCell; ++i) ASSERT_EQ(c->samples[i], uint16_t(i * 90));
            EXPECT_TRUE(c->flags & kCellMark);
            const VoxelCell* meshed = r->FindCell(x0 + 3, 1, 1);
            ASSERT_NE(meshed, nullptr);
            ASSERT_NE(meshed->mesh, nullptr);
            EXPECT_EQ(meshed->mesh->vertices.Count(), 3);
            EXPECT_EQ(meshed->mesh->baseVertices.Count(), 3);
            EXPECT_EQ(meshed->mesh->indices.Count(), 3);
            ASSERT_EQ(meshed->mesh->vertexIds.Count(), 3);
            // The number keeps its value and its flag bit; the pool below goes on from the highest
            // id that was stored.
            EXPECT_EQ(meshed->mesh->vertexIds[2], 12u | kLatticeEdgeIdBit);
            EXPECT_EQ(r->vertexIdPool.lastIssued, 12);
            const CellMeshLayer* layer = meshed->mesh->FindLayer(7);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->Colors[2], 0xFF000002u);
            // The tree came back and now names the new volume by a fresh id.
            ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
            VoxTreeBranch* b = VoxLayerTree.ChildObjects[0];
            EXPECT_EQ(b->volume, r);
            EXPECT_EQ(b->VobID, r->volumeId);
            // The original still holds the stored id, so keeping it would leave two volumes with
            // one id, and the branch could not tell them apart.
            EXPECT_NE(r->volumeId, v->volumeId);
            // The first volume of the list is the current one after the load, and here that is the
            // original, not the one read.
            EXPECT_EQ(CurrentVolume, VolumeList[0]);
        }
    }
}

// A payload written by hand: one volume of the given version and sample
// width with one cell.
void HandPayload(MemoryBinStream& s, int version, int width, int surfaceWord, bool trailer) {
    // The first words are the version, the number of volumes and the volume's id. The tests damage
    // this payload at fixed offsets, so a changed field width here shifts them.
    s.WriteDWORD(version);
    s.WriteDWORD(1);
    s.WriteDWORD(77);
    comms::cMat4 m;
    m.SetIdentity();
    s.Write(m.m, 64);
    // Lengths of texts count the closing zero: "H" is stored as 2 bytes and "mcubes" as 7.
    s.WriteDWORD(2);
    s.Write("H", 2);
    s.WriteDWORD(0);            // colour
    s.WriteDWORD(surfaceWord);  // surface
    s.WriteDWORD(0);            // companion
    s.WriteDWORD(7);
    s.Write("mcubes", 7);
    // One cell, then the number of bytes per sample. After that come the cell's three 16-bit
    // coordinates and its edge length in samples, 9, which makes 9 * 9 * 9 = 729 samples.
    s.WriteDWORD(1);
    s.WriteDWORD(width);
    s.WriteWORD(1), s.WriteWORD(2), s.WriteWORD(3);
    s.WriteBYTE(9);
    s.WriteBYTE(surfaceWord ? 8 | 1 : 3);
    s.WriteBYTE(1);
    if (width == 1) {
        // With a width of one byte the uniform value and all samples are single bytes, stored
        // plainly and not as runs.
        s.WriteBYTE(0x7F);
        for (int i = 0; i < 729; ++i) s.WriteBYTE(0x7F);
    } else {
        s.WriteWORD(0x7F00);
        std::vector<uint16_t> v(729, 0x7F00);
        // One sample differs from the rest, so a cell read back from its uniform value alone would
        // be noticed.
        v[5] = 0x8000;
        WriteSampleRuns(s, v.data(), 729);
    }
    if (surfaceWord) {
        // The size of a vertex record depends on the surface word: below 256 a record has 32
        // bytes, from 256 on it has 28.
        const int size = surfaceWord < 256 ? 32 : 28;
        s.WriteDWORD(3);
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t> rec(size_t(size), 0);
            // The record starts with the x position, so the vertices stand at 1, 2 and 3 and the
            // rest of each record is zero.
            const float x = float(i + 1);
            std::memcpy(rec.data(), &x, 4);
            s.Write(rec.data(), size);
        }
        s.WriteDWORD(3);
        s.WriteWORD(0), s.WriteWORD(1), s.WriteWORD(2);
        s.WriteDWORD(0);
    }
    // A single zero word stands for the trailer; leaving it out gives a payload that ends right
    // after its volumes.
    if (trailer) s.WriteDWORD(0);
}

// The shader block: u32 L, the name and a zero, then the variables' XML and
// a zero only when the volume has variables; L counts both.
TEST_F(VolumeRecords, ShaderBlockCarriesNameAndVariables) {
    for (const bool variables : {false, true}) {
        Reset();
        VolumeObject* v = SampleVolume("Rock");
        v->shaderParams.ShaderName.Set("Custom/Rock/mcubes");
        if (variables) {
            auto* p = new ExShaderParam();
            p->ID.Set("Gloss");
            p->Type = 3;
            p->Value[0] = 0.25f;
            v->shaderParams.ExParams.Add(p);
        }
        AddBranch(&VoxLayerTree, v)->Name.Set("Rock");
        MemoryBinStream s;
        WriteVolumeRecords(v, s, nullptr, false, false);
        const std::vector<uint8_t> bytes = Bytes(s);
        const std::string name = "Custom/Rock/mcubes";
        // The block is located by its text, which keeps the test independent of the sizes of the
        // fields before it. The length is the word directly in front.
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        ASSERT_NE(at, bytes.end());
        uint32_t length = 0;
        std::memcpy(&length, &*(at - 4), 4);
        EXPECT_EQ(*(at + std::ptrdiff_t(name.size())), 0);
        if (!variables) {
            // The name has 18 characters, so the length is 19 with its zero.
            EXPECT_EQ(length, name.size() + 1);
        } else {
            // The XML begins one byte past the zero that closes the name and runs to a zero of its
            // own, and both zeros are counted in the length.
            const std::string xml(reinterpret_cast<const char*>(&*(at + std::ptrdiff_t(name.size()) + 1)));
            EXPECT_EQ(length, name.size() + 1 + xml.size() + 1);
            EXPECT_NE(xml.find("Gloss"), std::string::npos) << xml;
        }
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        s.SetReadPos(0);
        ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
        // The original is still listed, so the volume just read is the last one.
        VolumeObject* r = VolumeList[VolumeList.Count() - 1];
        ASSERT_NE(r, v);
        EXPECT_STREQ(r->shaderParams.ShaderName.c_str(), "Custom/Rock/mcubes");
        ASSERT_EQ(r->shaderParams.ExParams.Count(), variables ? 1 : 0);
        if (variables) {
            EXPECT_STREQ(r->shaderParams.ExParams[0]->ID.c_str(), "Gloss");
            EXPECT_FLOAT_EQ(r->shaderParams.ExParams[0]->Value[0], 0.25f);
        }
    }
}

// A volume's shader is named by its file under Shaders/: a scene naming one
// elsewhere (up the folders, absolute, through a link) keeps the standard
// shader, is told as damage naming the volume and the name, and no later
// save carries the name.
TEST_F(VolumeRecords, ShaderNamesLeadingOutOfTheShaderFolderAreRefused) {
    std::filesystem::create_directories("Shaders/Custom/Rock");
    std::filesystem::create_directories("outside");
    // The link makes "Custom/out/evil" look like a name inside the shader folder, although it
    // leads elsewhere. Checking the text of the name alone would accept it.
    std::filesystem::create_directory_symlink(folder + "/outside", "Shaders/Custom/out");
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"Custom/Rock/mcubes", true},
        {"../../../../../../../../srv/outside/evil", false},
        {"Custom/../../evil", false},
        {folder + "/outside/evil", false},
        {"Custom/out/evil", false},
        {"C:\\outside\\evil", false},
    };
    for (const auto& c : cases) {
        Reset();
        VolumeObject* v = SampleVolume("Rock");
        v->shaderParams.ShaderName.Set(c.name.c_str());
        auto* p = new ExShaderParam();
        p->ID.Set("Gloss");
        v->shaderParams.ExParams.Add(p);
        MemoryBinStream s;
        WriteVolumeRecords(v, s, nullptr, false, false);
        // The scene is emptied again, so the list holds only the volume that was read.
        Reset();
        testing_support::ModalAnswers answers({1});
        s.SetReadPos(0);
        ReadVolumeRecords(nullptr, s, false, nullptr);
        ASSERT_EQ(VolumeList.Count(), 1) << c.name;
        VolumeObject* r = VolumeList[0];
        if (c.kept) {
            EXPECT_STREQ(r->shaderParams.ShaderName.c_str(), c.name.c_str());
            EXPECT_EQ(r->shaderParams.ExParams.Count(), 1);
            // The accepted name loads with its variable and without a question, which shows that
            // the refusals below come from the names.
            EXPECT_TRUE(answers.asked.empty());
            continue;
        }
        EXPECT_STREQ(r->shaderParams.ShaderName.c_str(), "Custom/Default/mcubes") << c.name;
        // The variables belong to the refused shader and are dropped together with its name.
        EXPECT_EQ(r->shaderParams.ExParams.Count(), 0) << c.name;
        ASSERT_EQ(answers.asked.size(), 1u) << c.name;
        EXPECT_TRUE(ToldBroken(answers.asked[0], "the shader of volume \"Rock\" (its name \"" + c.name + "\""))
            << answers.asked[0];
        // Saves the volume again and looks for the refused name in all the bytes, so it may not
        // survive in another field either.
        MemoryBinStream again;
        WriteVolumeRecords(r, again, nullptr, false, false);
        const std::vector<uint8_t> bytes = Bytes(again);
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), c.name.begin(), c.name.end()), bytes.end()) << c.name;
    }
}

TEST_F(VolumeRecords, OldFormsAndMissingTrailer) {
    {
        MemoryBinStream s;
        HandPayload(s, 5, 1, 0, false);
        s.SetReadPos(0);
        ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
        ASSERT_EQ(VolumeList.Count(), 1);
        const VoxelCell* c = VolumeList[0]->FindCell(1, 2, 3);
        ASSERT_NE(c, nullptr);
        // A one-byte sample becomes the high byte of a 16-bit one: 0x7F turns into 0x7F00. The
        // uniform value is widened in the same way.
        EXPECT_EQ(c->SampleAt(100), 0x7F00);
        EXPECT_EQ(c->uniform, 0x7F00);
        // No trailer: a flat tree at level 1.
        ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
        // Without a trailer the reader makes the branch itself and names it after the volume.
        EXPECT_EQ(VoxLayerTree.ChildObjects[0]->Level, 1);
        EXPECT_EQ(VoxLayerTree.ChildObjects[0]->volume, VolumeList[0]);
        EXPECT_STREQ(VoxLayerTree.ChildObjects[0]->Name.c_str(), "H");
    }
    Reset();
    {
        // Surface word 1: vertex records of 32 bytes, the volume back in voxels.
        MemoryBinStream s;
        HandPayload(s, 5, 2, 1, true);
        s.SetReadPos(0);
        ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
        ASSERT_EQ(VolumeList.Count(), 1);
        const VoxelCell* c = VolumeList[0]->FindCell(1, 2, 3);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->mesh, nullptr);
        ASSERT_EQ(c->mesh->vertices.Count(), 3);
        // Each record starts at a multiple of 32 bytes; read with the wrong size, the third vertex
        // would not have its x of 3.
        EXPECT_FLOAT_EQ(c->mesh->vertices[2].position[0], 3.0f);
        EXPECT_EQ(c->SampleAt(5), 0x8000);
        EXPECT_EQ(VolumeList[0]->surfaceMode, 0);
        EXPECT_EQ(s.ReadPos(), s.Size());
    }
    Reset();
    {
        // Versions 0 and 7..127 read nothing: a broken payload, told once.
        for (int version : {0, 7, 127}) {
            // A new recorder per version, so the count of one question holds for each of them.
            testing_support::ModalAnswers answers({1});
            MemoryBinStream s;
            HandPayload(s, version, 2, 0, true);
            s.SetReadPos(0);
            EXPECT_FALSE(ReadVolumeRecords(nullptr, s, false, nullptr));
            EXPECT_TRUE(VolumePayloadRefused);
            EXPECT_EQ(VolumeList.Count(), 0);
            // Only the version word was consumed; nothing after it may be interpreted once the
            // version is refused.
            EXPECT_EQ(s.ReadPos(), 4);
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_TRUE(ToldBroken(answers.asked[0], "the sculpture's volumes")) << answers.asked[0];
        }
        // The mark of a scene without a volume is no damage.
        MemoryBinStream s;
        s.WriteDWORD(int(kNoVolumeMark));
        s.SetReadPos(0);
        EXPECT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
        // The read also clears the refusal that the loop above left behind, so the flag speaks of
        // the latest read only.
        EXPECT_FALSE(VolumePayloadRefused);
    }
}

TEST_F(VolumeRecords, CompanionOfALayerFileReadBesideOlderVolumes) {
    VolumeObject* body = SampleVolume("Body");
    VolumeObject* hidden = SampleVolume("Body_HiddenSpace");
    body->hiddenCompanion = hidden;
    AddBranch(&VoxLayerTree, body);
    // The companion is written through the list, directly after the volume that refers to it.
    DynArray<VolumeObject*> list;
    list.Add(body);
    list.Add(hidden);
    MemoryBinStream s;
    WriteVolumeRecords(body, s, &list, false, false);
    // The reading scene already holds two other volumes.
    Reset();
    SampleVolume("Old1");
    SampleVolume("Old2");
    s.SetReadPos(0);
    ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
    ASSERT_EQ(VolumeList.Count(), 4);
    EXPECT_EQ(VolumesBeforeLoad, 2);
    // The companion is second in the payload and ends at 2 + 1 = 3. A position taken without the
    // two volumes already present would point at Old2.
    EXPECT_EQ(VolumeList[2]->hiddenCompanion, VolumeList[3]);
    // A volume that was there before the load must not get a companion from it.
    EXPECT_EQ(VolumeList[0]->hiddenCompanion, nullptr);
}

TEST_F(VolumeRecords, MergeReuseFindsByIdThenName) {
    VolumeObject* v = SampleVolume("Shape");
    MemoryBinStream s;
    WriteVolumeRecords(v, s, nullptr, false, false);
    // Emptying the volume first means that cells found afterwards can only come from the payload.
    v->Clear();
    s.SetReadPos(0);
    // In merge mode the cells go into the volume with the stored id, and the list does not grow.
    ASSERT_TRUE(ReadVolumeRecords(v, s, true, nullptr));
    EXPECT_EQ(VolumeList.Count(), 1);
    ASSERT_NE(v->FindCell(1, 0, 0), nullptr);
    // The id changed: the name still finds it.
    v->volumeId = 5;
    // The stored id now matches nothing in the scene, so the reader has to fall back on the name
    // "Shape".
    v->Clear();
    s.SetReadPos(0);
    ASSERT_TRUE(ReadVolumeRecords(v, s, true, nullptr));
    EXPECT_EQ(VolumeList.Count(), 1);
    EXPECT_NE(v->FindCell(0, 0, 0), nullptr);
}

TEST_F(VolumeRecords, DamagedPayloadsNeverOverreadAndShowBrokenOnce) {
    VolumeObject* v = NewVolume();
    v->name.Set("Body");
    // x = 40000 needs version 6, so the cuts below also fall into its cell markers and wider
    // coordinates.
    VoxelCell* c = v->GetCell(40000, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    c->samples[300] = 0x9000;
    c->flags |= kCellInside;
    v->surfaceMode = 1;
    AddMesh(v, 40003, 0, 0);
    AddBranch(&VoxLayerTree, v);
    MemoryBinStream good;
    WriteVolumeRecords(v, good, nullptr, true, true);
    const std::vector<uint8_t> bytes = Bytes(good);
    // The recorder stays in place for the whole test and answers each box; the later checks
    // therefore compare with a count taken just before the read.
    testing_support::ModalAnswers answers({1});
    // Every cut, read onto the volume itself (merge mode makes no volumes),
    // and every seventh as a scene load.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        MemoryBinStream s;
        s.Write(bytes.data(), int(cut));
        s.SetReadPos(0);
        ReadVolumeRecords(v, s, true, nullptr);
        // A cut may end in the middle of any field. The result of the read is left open here, but
        // its position may not pass the bytes that exist.
        ASSERT_LE(s.ReadPos(), int(cut));
        ASSERT_EQ(VolumeList.Count(), 1);
    }
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        Reset();
        MemoryBinStream s;
        s.Write(bytes.data(), int(cut));
        s.SetReadPos(0);
        ReadVolumeRecords(nullptr, s, false, nullptr);
        ASSERT_LE(s.ReadPos(), int(cut));
    }
    // Lengths and counts turned huge or negative.
    std::mt19937 rng(3);
    for (int round = 0; round < 60; ++round) {
        Reset();
        std::vector<uint8_t> bad = bytes;
        // The place lies between 4 and size - 5, so the version word stays whole and the four
        // bytes written end inside the payload.
        const size_t at = 4 + rng() % (bad.size() - 8);
        // Odd rounds write a huge positive number. Even rounds write 0xFFFFFFFF less up to 7,
        // which is -1 to -8 when read as signed.
        const uint32_t value = (round & 1) ? 0x7FFFFFF0u : 0xFFFFFFFFu - (rng() % 8);
        std::memcpy(bad.data() + at, &value, 4);
        MemoryBinStream s;
        s.Write(bad.data(), int(bad.size()));
        s.SetReadPos(0);
        const size_t asked = answers.asked.size();
        ReadVolumeRecords(nullptr, s, false, nullptr);
        ASSERT_LE(s.ReadPos(), s.Size());
        // However many fields the one bad word upsets, a load may show at most one box.
        ASSERT_LE(answers.asked.size(), asked + 1);
        for (int i = 0; i < VolumeList.Count(); ++i) {
            VolumeObject::CellTable::Iterator it;
            VolumeList[i]->cells.Begin(it);
            // NextIndex walks the used nodes of the cell table and returns a negative number at
            // the end.
            for (int k = VolumeList[i]->cells.NextIndex(it); k >= 0; k = VolumeList[i]->cells.NextIndex(it)) {
                const VoxelCell* c = VolumeList[i]->cells.NodeAt(k)->value;
                if (!c || !c->mesh) continue;
                const int nv = c->mesh->vertices.Count();
                // These are the rules that code walking a mesh relies on: whole triangles, indices
                // below the vertex count and no more ids than vertices. Damage may shorten a mesh
                // but not break them.
                ASSERT_EQ(c->mesh->indices.Count() % 3, 0);
                for (int t = 0; t < c->mesh->indices.Count(); ++t) ASSERT_LT(c->mesh->indices[t], nv);
                ASSERT_LE(c->mesh->vertexIds.Count(), nv);
            }
        }
    }
    // An edge other than 9 is reported as broken.
    Reset();
    MemoryBinStream s;
    HandPayload(s, 5, 2, 0, true);
    // Offset of the edge byte in the hand-written payload: version, count, id, matrix, name
    // length, name, four words, "mcubes", cell count and width, three coordinates. The sum is 119,
    // and it must follow any change to HandPayload.
    s.Data()[4 + 4 + 4 + 64 + 4 + 2 + 16 + 7 + 8 + 6] = 8;
    s.SetReadPos(0);
    const size_t asked = answers.asked.size();
    EXPECT_FALSE(ReadVolumeRecords(nullptr, s, false, nullptr));
    ASSERT_EQ(answers.asked.size(), asked + 1);
    // The text says "part of", unlike the one for a refused version, because reading had already
    // begun when the damage was found.
    EXPECT_TRUE(ToldBroken(answers.asked.back(), "part of the sculpture's volumes")) << answers.asked.back();
}

// A payload damaged in its second volume stops there; the volumes read
// before the damage still get their layers, or they would be in the scene
// with no row to show, pick or delete them by.
TEST_F(VolumeRecords, VolumesReadBeforeTheDamageKeepTheirLayers) {
    VolumeObject* body = SampleVolume("Body");
    // Arm is written after Body, so damage in its record leaves everything before it intact.
    VolumeObject* arm = SampleVolume("Arm", 10);
    AddBranch(&VoxLayerTree, body);
    AddBranch(&VoxLayerTree, arm);
    MemoryBinStream good;
    WriteVolumeRecords(body, good, nullptr, false, false);
    std::vector<uint8_t> bytes = Bytes(good);
    // The offsets computed below hold for version 5 only, as version 6 puts markers around each
    // cell.
    ASSERT_EQ(Header(good), 5u);
    // Arm's record: its name, colour, surface word, companion, shader text,
    // cell count and width, then the first cell's three 16-bit coordinates
    // and its edge byte.
    const uint8_t name[] = {'A', 'r', 'm', 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(name), std::end(name));
    ASSERT_NE(at, bytes.end());
    // Skips the four bytes of the name and the 12 of colour, surface word and companion; the next
    // word is the length of the shader text.
    size_t pos = size_t(at - bytes.begin()) + 4 + 12;
    uint32_t shaderBytes;
    std::memcpy(&shaderBytes, &bytes[pos], 4);
    // Skips that length word and the text, 8 bytes of cell count and width, and 6 bytes of
    // coordinates.
    pos += 4 + shaderBytes + 8 + 6;
    ASSERT_LT(pos, bytes.size());
    // Stops the test if the computed place is not the edge byte, so a changed layout cannot lead
    // to damage somewhere else unnoticed.
    ASSERT_EQ(bytes[pos], 9);
    bytes[pos] = 8;

    Reset();
    testing_support::ModalAnswers answers({1});
    MemoryBinStream s;
    s.Write(bytes.data(), int(bytes.size()));
    s.SetReadPos(0);
    EXPECT_FALSE(ReadVolumeRecords(nullptr, s, false, nullptr));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(ToldBroken(answers.asked[0], "part of the sculpture's volumes")) << answers.asked[0];
    // Only Body is certain to be there. Whether the damaged volume stays in the list is left open,
    // and the loop below covers both cases.
    ASSERT_GE(VolumeList.Count(), 1);
    VolumeObject* read = VolumeList[0];
    EXPECT_STREQ(read->name.c_str(), "Body");
    ASSERT_NE(read->FindCell(1, 0, 0), nullptr);
    // Sample 10 was set to 10 * 90 = 900, so Body came through with its contents and not just its
    // name.
    EXPECT_EQ(read->FindCell(1, 0, 0)->SampleAt(10), 900);
    // Every volume read has a layer of its own, at level 1.
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, VolumeList[i]);
        ASSERT_NE(b, nullptr) << VolumeList[i]->name.c_str();
        EXPECT_EQ(b->Level, 1);
        EXPECT_STREQ(b->Name.c_str(), VolumeList[i]->name.c_str());
    }
}

TEST_F(VolumeRecords, SparseStoredIdsAreRenumberedDensely) {
    VolumeObject* v = NewVolume();
    v->surfaceMode = 1;
    AddMesh(v, 0, 0, 0);
    VoxelCell* c = v->FindCell(0, 0, 0);
    c->mesh->vertexIds[0] = 0x7FFFFFF0u;
    // Two vertices share one very large id. Renumbering has to keep them equal, since equal ids
    // are what marks copies of one vertex.
    c->mesh->vertexIds[1] = 0x7FFFFFF0u;
    MemoryBinStream s;
    WriteVolumeRecords(v, s, nullptr, false, true);
    Reset();
    s.SetReadPos(0);
    ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr));
    const CellMesh* m = VolumeList[0]->FindCell(0, 0, 0)->mesh;
    EXPECT_EQ(m->vertexIds[0], m->vertexIds[1]);
    // Only two different ids are stored, so numbering from 1 needs no more than 2. Keeping the
    // large value would leave almost nothing of the range for new ids.
    EXPECT_LE(VolumeList[0]->vertexIdPool.lastIssued, 2);
    // The flag bit is not part of the number and has to outlast the renumbering.
    EXPECT_TRUE(m->vertexIds[2] & kLatticeEdgeIdBit);
}

// ---------------------------------------------------------------------------

TEST_F(VolumeRecords, CachePayloadLayoutAndHostileNames) {
    MemoryBinStream none;
    WriteVolumeCacheFiles(none, ListVolumeCacheFiles(nullptr));
    // With no cached volume the payload is just the count, a 32-bit zero.
    EXPECT_EQ(Bytes(none), (std::vector<uint8_t>{0, 0, 0, 0}));

    VolumeObject* a = SampleVolume("A");
    // The name contains path parts, so the checks below show that the cache file's name is not
    // built from it unchanged.
    VolumeObject* b = SampleVolume("B/../x");
    ASSERT_TRUE(WriteVolumeCacheFile(*a));
    ASSERT_TRUE(WriteVolumeCacheFile(*b));
    EXPECT_EQ(std::string(b->cachePath.c_str()).find(".."), std::string::npos);
    EXPECT_EQ(std::string(b->cachePath.c_str()).rfind("Cache/B_", 0), 0u);
    const std::vector<CacheFileEntry> entries = ListVolumeCacheFiles(nullptr);
    ASSERT_EQ(entries.size(), 2u);
    MemoryBinStream two;
    WriteVolumeCacheFiles(two, entries);
    BinStreamCounter counter;
    WriteVolumeCacheFiles(counter, entries);
    // The counting stream must arrive at the same size as the real one, since a size found that
    // way would otherwise not match the bytes written.
    EXPECT_EQ(counter.Size(), two.Size());
    two.SetReadPos(0);
    // The layout is read back field by field: number of files, then for each the path length with
    // its zero, the path, the file size and the contents.
    EXPECT_EQ(two.ReadDWORD(), 2u);
    const std::string pathA = a->cachePath.c_str();
    EXPECT_EQ(int(two.ReadDWORD()), int(pathA.size()) + 1);
    std::string readPath(pathA.size() + 1, '\0');
    two.Read(readPath.data(), int(readPath.size()));
    EXPECT_STREQ(readPath.c_str(), pathA.c_str());
    EXPECT_EQ(int(two.ReadDWORD()), entries[0].size);

    // Read back into a fresh folder; then hostile names are skipped whole.
    std::filesystem::remove_all("Cache");
    two.SetReadPos(0);
    ASSERT_TRUE(ReadVolumeCacheFiles(two));
    // The Cache folder had been removed, so the reader has to create it again as well as the file.
    EXPECT_EQ(std::filesystem::file_size(pathA), uintmax_t(entries[0].size));
    MemoryBinStream hostile;
    // Three names lead out of the cache and the last one is good, so the reader must go on after
    // each refusal.
    hostile.WriteDWORD(4);
    for (const char* name : {"../quil_hostile_x", "/etc/x", "Cache/../../x", "Cache/ok.volume"}) {
        hostile.WriteDWORD(int(std::strlen(name)) + 1);
        hostile.Write(name, int(std::strlen(name)) + 1);
        hostile.WriteDWORD(3);
        hostile.Write("abc", 3);
    }
    hostile.WriteDWORD(0x55AA);
    hostile.SetReadPos(0);
    testing_support::ModalAnswers answers({1});
    // Refused entries do not make the read fail; the good entry is still written and the word
    // after the chunk is still in step.
    EXPECT_TRUE(ReadVolumeCacheFiles(hostile));
    EXPECT_EQ(hostile.ReadDWORD(), 0x55AAu);
    // The refused entries are told once, as a damaged file.
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(ToldBroken(answers.asked[0], "a cached volume's file \"../quil_hostile_x\" and 2 more (its name"))
        << answers.asked[0];
    EXPECT_FALSE(std::filesystem::exists("../quil_hostile_x"));
    EXPECT_TRUE(std::filesystem::exists("Cache/ok.volume"));
    // The refused forms also include a drive letter, a folder without a file name, and backslashes
    // used as separators.
    for (const char* bad : {"../x", "/etc/x", "Cache/../../x", "C:/Cache/x", "Cache/", "Cache/a\\..\\..\\b"})
        EXPECT_FALSE(IsCachePathSafe(bad)) << bad;
}

// A scene's layer tree may name only files of the scene's own cache: any
// other name is refused on load, told as damage, and never read into a save.
TEST_F(VolumeRecords, LayerTreeCacheNamesOutsideTheCacheAreRefused) {
    std::filesystem::create_directories("Cache");
    std::filesystem::create_directories("elsewhere");
    std::ofstream("elsewhere/secret.txt") << "secret";
    std::ofstream("Cache/ok.volume") << "cached";
    // Through this link "Cache/out/secret.txt" begins like a cache name, yet the file lies in
    // another folder.
    std::filesystem::create_directory_symlink(folder + "/elsewhere", "Cache/out");
    const std::string secret = folder + "/elsewhere/secret.txt";
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"Cache/ok.volume", true},
        {secret, false},
        {"../" + std::filesystem::path(folder).filename().string() + "/elsewhere/secret.txt", false},
        {"Cache/../elsewhere/secret.txt", false},
        {"Cache\\..\\elsewhere\\secret.txt", false},
        {"C:/elsewhere/secret.txt", false},
        {"Cache/out/secret.txt", false},
    };
    for (const auto& c : cases) {
        Reset();
        VolumeObject* v = SampleVolume("Body");
        // The name is set directly on the volume, bypassing the cache writer, so the payload
        // carries it exactly as given.
        v->inCache = 1;
        v->cachePath.Set(c.name.c_str());
        AddBranch(&VoxLayerTree, v)->Name.Set("Body");
        MemoryBinStream s;
        WriteVolumeRecords(v, s, nullptr, true, true);
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        s.SetReadPos(0);
        // Made after the payload is written, so it records questions of the load alone.
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(ReadVolumeRecords(nullptr, s, false, nullptr)) << c.name;
        ASSERT_EQ(VolumeList.Count(), 2) << c.name;
        VolumeObject* r = VolumeList[1];
        DynArray<VolumeObject*> loaded;
        loaded.Add(r);
        // Lists the cache files that a save of just this volume would collect, which shows whether
        // the named file could get into it.
        const std::vector<CacheFileEntry> listed = ListVolumeCacheFiles(&loaded);
        if (c.kept) {
            EXPECT_STREQ(r->cachePath.c_str(), "Cache/ok.volume");
            ASSERT_EQ(listed.size(), 1u);
            // The six bytes are the word "cached" written to the file above.
            EXPECT_EQ(listed[0].size, 6);
            EXPECT_TRUE(answers.asked.empty());
        } else {
            EXPECT_STREQ(r->cachePath.c_str(), "") << c.name;
            // The cached mark goes together with the path; a volume marked as cached but without a
            // file would have nothing to reload from.
            EXPECT_EQ(r->inCache, 0) << c.name;
            EXPECT_TRUE(listed.empty()) << c.name;
            // The layer tree keeps a copy of the name, and that one has to be cleared too.
            EXPECT_STREQ(VoxLayerTree.ChildObjects[0]->CacheName.c_str(), "") << c.name;
            ASSERT_EQ(answers.asked.size(), 1u) << c.name;
            EXPECT_TRUE(ToldBroken(answers.asked[0], "a cached volume's file \"" + c.name + "\" (its name"))
                << answers.asked[0];
        }
    }
}

// A memory stream that keeps the size of every write.
class WriteLog : public MemoryBinStream {
public:
    // Notes the length and passes the bytes on, so position and contents behave as in the base
    // class. Words written through WriteDWORD show up as writes of 4.
    void Write(const void* data, int n) override {
        sizes.push_back(n);
        MemoryBinStream::Write(data, n);
    }
    // Takes a start and a length and so keeps zero bytes, where a plain C string would end at the
    // first one.
    std::string Bytes(int from, int n) { return std::string(reinterpret_cast<const char*>(Data()) + from, size_t(n)); }
    std::vector<int> sizes;
};

TEST_F(VolumeRecords, CacheFilesGoInMebibyteBlocksAndShrunkFilesAreZeroFilled) {
    std::filesystem::create_directories("Cache");
    {
        // The inner block closes both files, which flushes them before their sizes are read.
        std::ofstream big("Cache/big.volume", std::ios::binary);
        big << std::string(3000000, 'b');
        std::ofstream small("Cache/small.volume", std::ios::binary);
        small << std::string(10, 's');
    }
    VolumeObject* a = SampleVolume("A");
    a->inCache = 1, a->proxy = 1;
    a->cachePath.Set("Cache/big.volume");
    VolumeObject* b = SampleVolume("B");
    b->inCache = 1, b->proxy = 1;
    b->cachePath.Set("Cache/small.volume");
    // The list is taken once: the second file shrinks and then the first
    // goes before the bytes are written.
    const std::vector<CacheFileEntry> entries = ListVolumeCacheFiles(nullptr);
    ASSERT_EQ(entries.size(), 2u);
    // The list still says 10 bytes while the file now holds 4. The listed size is what the payload
    // promises, so it has to be kept.
    std::filesystem::resize_file("Cache/small.volume", 4);
    WriteLog log;
    WriteVolumeCacheFiles(log, entries);
    // count, then per file: name length, name, size, blocks.
    const std::vector<int> big = {4, 4, 17, 4, 1048576, 1048576, 902848};
    ASSERT_GE(log.sizes.size(), big.size());
    EXPECT_EQ(std::vector<int>(log.sizes.begin(), log.sizes.begin() + 7), big);
    // Four real bytes and six zeros fill the 10 that were listed, so whatever follows keeps its
    // place.
    EXPECT_EQ(log.Bytes(log.Size() - 10, 10), std::string("ssss") + std::string(6, '\0'));
    BinStreamCounter counted;
    WriteVolumeCacheFiles(counted, entries);
    EXPECT_EQ(counted.Size(), log.Size());

    // Now the file is gone completely, and its whole listed size has to be made up of zeros.
    std::filesystem::remove("Cache/big.volume");
    WriteLog gone;
    WriteVolumeCacheFiles(gone, entries);
    EXPECT_EQ(gone.Size(), log.Size());
    // The contents start at byte 29, after the count, the path length, the 17 bytes of path and
    // the size.
    const std::string zeros = gone.Bytes(4 + 4 + 17 + 4, 3000000);
    EXPECT_EQ(zeros.find_first_not_of('\0'), std::string::npos);
}

TEST_F(VolumeRecords, CachedVolumeReloadsOntoItsOwner) {
    VolumeObject* a = SampleVolume("A");
    ASSERT_TRUE(WriteVolumeCacheFile(*a));
    // The cells are dropped from memory, so they can only come back from the cache file.
    a->Clear();
    SampleVolume("A");  // a second volume of the same name
    ASSERT_TRUE(RestoreVolume(a));  // the cache's restore reads the file back
    // The list still has the two volumes of the same name: the file was read into the volume that
    // owns it, not into a new one.
    EXPECT_EQ(VolumeList.Count(), 2);
    EXPECT_NE(a->FindCell(1, 0, 0), nullptr);
}

// A scene's chunks are read through the buffered file reader: a record the
// reader steps over (a refused cache entry, colours beyond a cell's vertices,
// a short pending table) must be stepped over on that stream too, or all that
// follows it is read out of step and lost.
std::string FileOf(const char* name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its name is handed back.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return name;
}

TEST_F(VolumeRecords, SteppedOverRecordsLoseNothingAfterThemOnAFile) {
    testing_support::ModalAnswers answers({1, 1, 1, 1});
    {
        // One refused "../" entry before a valid one, then a word of what
        // follows the chunk.
        MemoryBinStream m;
        m.WriteDWORD(2);
        const char* names[] = {"../quil_refused.volume", "Cache/kept.volume"};
        const char* bodies[] = {"refused bytes", "kept"};
        for (int i = 0; i < 2; ++i) {
            m.WriteDWORD(int(std::strlen(names[i])) + 1);
            m.Write(names[i], int(std::strlen(names[i])) + 1);
            m.WriteDWORD(int(std::strlen(bodies[i])));
            m.Write(bodies[i], int(std::strlen(bodies[i])));
        }
        // This word follows the chunk. Reading it back correctly proves that the refused entry was
        // skipped by its exact size.
        m.WriteDWORD(0x55AA);
        FILE_ReadBinStream f(FileOf("cache.chunk", Bytes(m)).c_str());
        EXPECT_TRUE(ReadVolumeCacheFiles(f));
        EXPECT_EQ(f.ReadDWORD(), 0x55AAu);
        std::ifstream kept("Cache/kept.volume", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        EXPECT_FALSE(std::filesystem::exists("../quil_refused.volume"));
    }
    {
        // Cell 1's colour layer claims five colours for its three vertices:
        // the two extra are stepped over and cell 2 is read whole.
        VolumeObject* v = NewVolume();
        v->surfaceMode = 1;
        AddMesh(v, 0, 0, 0);
        AddMesh(v, 1, 0, 0);
        // The last colour of the second cell is made unique; it is among the first data to go
        // wrong if the skip before it is off by a few bytes.
        v->FindCell(1, 0, 0)->mesh->GetLayer(7)->Colors[2] = 0xFF00ABCDu;
        MemoryBinStream m;
        WriteVolumeRecords(v, m, nullptr, true, true);
        std::vector<uint8_t> bytes = Bytes(m);
        // The layer's number 7, its colour count 3 and the first colour 0xFF000000, low byte
        // first. The search stops at the first match, which is the cell written first.
        const uint8_t layer[] = {7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0xFF};
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(layer), std::end(layer));
        ASSERT_NE(at, bytes.end());
        // Changes the low byte of the count from 3 to 5. The bytes inserted next are the two
        // colours this claims, placed after the two words and the three real colours of 4 bytes
        // each.
        at[4] = 5;
        bytes.insert(at + 8 + 12, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
        Reset();
        FILE_ReadBinStream f(FileOf("records.chunk", bytes).c_str());
        EXPECT_TRUE(ReadVolumeRecords(nullptr, f, false, nullptr));
        ASSERT_EQ(VolumeList.Count(), 1);
        const VoxelCell* second = VolumeList[0]->FindCell(1, 0, 0);
        ASSERT_TRUE(second && second->mesh);
        const CellMeshLayer* colours = second->mesh->GetLayer(7);
        // The surplus must not reach the second cell: it still has one colour for each of its
        // three vertices.
        ASSERT_EQ(colours->Colors.Count(), 3);
        EXPECT_EQ(colours->Colors[2], 0xFF00ABCDu);
        EXPECT_EQ(VolumeList[0]->FindCell(0, 0, 0)->mesh->GetLayer(7)->Colors[1], 0xFF000001u);
    }
    {
        // A pending table of two bytes (too short to hold its count) and one
        // whose count disagrees with its size: both are stepped over whole.
        MemoryBinStream m;
        // The size word comes first, here 2, followed by just those two bytes; the count alone
        // would need 4.
        m.WriteDWORD(2);
        m.WriteWORD(0x7777);
        m.WriteDWORD(0x1111);
        m.WriteDWORD(4 + 16);
        // 16 bytes after the count hold a single entry of four numbers, but the count claims 9.
        m.WriteDWORD(9);
        for (int i = 0; i < 4; ++i) m.WriteDWORD(i);
        m.WriteDWORD(0x2222);
        FILE_ReadBinStream f(FileOf("pending.chunk", Bytes(m)).c_str());
        VolumeObject* v = NewVolume();
        EXPECT_FALSE(ReadPendingRegion(*v, f));
        // The read failed, yet the stream stands right behind the table, because the skip follows
        // the size word and not the count.
        EXPECT_EQ(f.ReadDWORD(), 0x1111u);
        EXPECT_FALSE(ReadPendingRegion(*v, f));
        EXPECT_EQ(f.ReadDWORD(), 0x2222u);
    }
}

TEST_F(VolumeRecords, PendingRegionSerialForm) {
    VolumeObject* v = NewVolume();
    v->pendingRegion.Add({1, -2, 3, 9});
    MemoryBinStream s;
    WritePendingRegion(*v, s);
    // A size word, a count word and one entry of four 32-bit numbers: 8 + 16 = 24 bytes.
    EXPECT_EQ(s.Size(), 8 + 16);
    s.WriteDWORD(0x1234);
    s.SetReadPos(0);
    // Emptied before the read, so the entry checked below comes from the stream.
    v->pendingRegion.Free();
    ASSERT_TRUE(ReadPendingRegion(*v, s));
    ASSERT_EQ(v->pendingRegion.Count(), 1);
    EXPECT_EQ(v->pendingRegion[0].y, -2);
    EXPECT_EQ(s.ReadDWORD(), 0x1234u);
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// The chunks of a ".qx" file: tag and payload.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Chunks(const std::string& path) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    FILE_ReadBinStream f(path.c_str());
    if (!f.IsOpen()) return out;
    // The two words at the start of the file are skipped; the chunks follow them.
    f.ReadDWORD();
    f.ReadDWORD();
    // A tag and a size take 8 bytes, so fewer than that at the end of the file are not taken for a
    // chunk.
    while (f.ReadPos() + 8 <= f.Size()) {
        const uint32_t tag = f.ReadDWORD();
        const int size = int(f.ReadDWORD());
        // The first letter of a tag is the highest byte of its word, so the letters are taken from
        // the top down.
        std::string name{char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
        // A size that turns out negative as a signed number gives an empty chunk, not a huge
        // allocation.
        std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
        if (size > 0) f.Read(bytes.data(), size);
        out.push_back({name, bytes});
    }
    return out;
}

TEST_F(VolumeRecords, LayerFileCutsTheTreeAndPutsItBack) {
    VolumeObject* a = SampleVolume("A");
    VolumeObject* b = SampleVolume("B");
    VolumeObject* c = SampleVolume("C");
    VolumeObject* d = SampleVolume("D");
    // Builds a chain a, b, c, d on levels 1 to 4 and one more branch without a volume at the top.
    // The branch to save thus has parents, a child and unrelated neighbours.
    VoxTreeBranch* top = AddBranch(&VoxLayerTree, a);
    VoxTreeBranch* mid = AddBranch(top, b);
    VoxTreeBranch* saved = AddBranch(mid, c);  // level 3
    AddBranch(saved, d);
    AddBranch(&VoxLayerTree, nullptr);
    const std::string path = folder + "/layer.qx";

    for (bool subtree : {true, false}) {
        // For the file the saved branch has to stand at level 1, but in the scene it is at level
        // 3. The checks after the call compare pointers as well as levels, so a rebuilt copy of
        // the tree would not pass.
        ASSERT_TRUE(SaveVolumeLayerFile(saved, subtree, path.c_str()));
        // The scene's tree is as it was.
        ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
        EXPECT_EQ(VoxLayerTree.ChildObjects[0], top);
        EXPECT_EQ(mid->ChildObjects[0], saved);
        EXPECT_EQ(saved->ParentBranch(), mid);
        EXPECT_EQ(saved->Level, 3);
        ASSERT_EQ(saved->ChildObjects.Count(), 1);
        EXPECT_EQ(saved->ChildObjects[0]->Level, 4);

        const auto chunks = Chunks(path);
        ASSERT_EQ(chunks.size(), 6u);
        const char* tags[] = {"MSSK", "VCSH", "VOL3", "MVSV", "CVSV", "OLCO"};
        for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].first, tags[i]);
        EXPECT_EQ(chunks[0].second.size(), 20u);
        // No volume here is cached, so this chunk holds only a count of zero.
        EXPECT_EQ(chunks[1].second, (std::vector<uint8_t>{0, 0, 0, 0}));
        // The payload's tree: the saved branch alone at level 1.
        MemoryBinStream vol3;
        vol3.Write(chunks[2].second.data(), int(chunks[2].second.size()));
        vol3.SetReadPos(0);
        VoxVisualTree loaded;
        const int before = VolumeList.Count();
        ASSERT_TRUE(ReadVolumeRecords(nullptr, vol3, true, nullptr));  // merge: the trailer stays
        // The volumes of the file are found again in the scene, so the merge adds none.
        EXPECT_EQ(VolumeList.Count(), before);
        // Continues where the volume reader stopped and puts the tree text into a tree of its own,
        // leaving the scene's tree alone.
        ASSERT_TRUE(ReadLayerTreeText(loaded, vol3, false));
        ASSERT_EQ(loaded.ChildObjects.Count(), 1);
        VoxTreeBranch* b1 = loaded.ChildObjects[0];
        EXPECT_EQ(b1->Level, 1);
        EXPECT_EQ(b1->volume, c);
        // The child d is in the file only when the subtree was asked for.
        ASSERT_EQ(b1->ChildObjects.Count(), subtree ? 1 : 0);
        if (subtree) EXPECT_EQ(b1->ChildObjects[0]->Level, 2);
    }
    // A file that cannot be written leaves the tree alone too, and fails even
    // while an earlier write's error has not been shown yet.
    FileWriteError().Set(2, "earlier.qx");
    // The path cannot be created, so the save must report its own failure and still put the tree
    // back.
    EXPECT_FALSE(SaveVolumeLayerFile(saved, true, "/proc/no/such/layer.qx"));
    EXPECT_NE(FileWriteError().Take(nullptr), 0);
    // Background writes have to finish before the temporary files are counted, or the count would
    // depend on timing.
    WaitForAsyncWrites();
    EXPECT_EQ(testing_support::RemoveOwnTemporaries(), 1);
    EXPECT_EQ(mid->ChildObjects[0], saved);
    EXPECT_EQ(saved->Level, 3);
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
}

}  // namespace
}  // namespace voxel
