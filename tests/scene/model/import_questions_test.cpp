// The micro-vertex import question: the polygon counts it offers, the
// texture sizes it starts from and what an answer does to the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/exchange/import_questions.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"

namespace {

// Runs the import questions without a user: a ModalAnswers object supplies the button and records
// what was asked, and the tests then check return values, out-values, enumerators and the model.
// The questions pass data through process-wide state, namely the named enumerators, the ui::opt
// values and ui::Dialog(). Tests that run a question in a loop therefore reset the dialog after
// each pass, and two of them set the texture size options again at the end. Counts() reads back
// the entries of one such enumerator, so it reflects whichever fill ran last.
std::vector<std::string> Counts() {
    std::vector<std::string> out;
    Enumerator* list = EnumeratorRegistry::GetOrCreate("POLS_ENUM");
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetName(i));
    return out;
}

TEST(ImportQuestions, PolygonCountsAndTheirPreset) {
    struct Case {
        // Input count, the names then listed, and the returned preset, which is an index into that
        // list and not a count: for 10000 the preset 1 means "#40000".
        int polygons;
        std::vector<std::string> counts;
        int preset;
    };
    // Each entry is four times the one before. The list from 10000 still offers 640000, while the
    // one from 1 stops at 262144 because 1048576 would be too many. The model's own count is
    // offered even when it is larger, as 2000000 shows.
    for (const Case& c : std::vector<Case>{
             {20000, {"#20000", "#80000", "#320000"}, 0},
             {300000, {"#300000"}, 0},
             {10000, {"#10000", "#40000", "#160000", "#640000"}, 1},
             {2000000, {"#2000000"}, 0},
             {1, {"#1", "#4", "#16", "#64", "#256", "#1024", "#4096", "#16384", "#65536", "#262144"}, 7},
         }) {
        // The fill has to come before Counts(), which reads the enumerator it leaves behind.
        EXPECT_EQ(io::FillPolygonCountList(c.polygons), c.preset) << c.polygons;
        EXPECT_EQ(Counts(), c.counts) << c.polygons;
    }
    // An empty model opens a message, so the answer must be in place before the call.
    testing_support::ModalAnswers ok({1});
    EXPECT_EQ(io::FillPolygonCountList(0), -1);
    EXPECT_EQ(ok.asked, std::vector<std::string>{"The_model_is_empty|Warning"});
}

TEST(ImportQuestions, TextureSizesKeepWithinTheBudget) {
    // The arguments are the wanted size index, the number of sets and the budget. Index 3 (4096)
    // fits one set, but two or three sets step down to 2 (2048).
    EXPECT_EQ(io::TextureSizeWithinBudget(3, 3, io::kTextureMemoryBudget), 2);
    EXPECT_EQ(io::TextureSizeWithinBudget(3, 1, io::kTextureMemoryBudget), 3);
    EXPECT_EQ(io::TextureSizeWithinBudget(3, 2, io::kTextureMemoryBudget), 2);
    // However many sets there are, the index stops at 0 and does not go negative.
    EXPECT_EQ(io::TextureSizeWithinBudget(3, 1000, io::kTextureMemoryBudget), 0);
    // A material picture's side: the smallest size that holds it, at most 8192.
    for (auto [pixels, index] : std::vector<std::pair<int, int>>{{1, 0}, {512, 0}, {513, 1}, {1000, 1}, {3000, 3},
                                                                {8192, 4}, {100000, 4}})
        EXPECT_EQ(io::TextureSizeIndexOf(pixels), index) << pixels;
}

TEST(ImportQuestions, AnAnswerSizesTheSetsAndReportsTheChoice) {
    struct Run {
        int press;
        int result;
        int targets;
    };
    // Button 1 accepts and creates one render target per UV set; button 2 returns -1 and creates
    // none.
    for (const Run& r : std::vector<Run>{{1, 1 + 8, 3}, {2, -1, 0}}) {
        scene::PaintScene model;
        for (int i = 0; i < 3; ++i) {
            auto* set = new scene::RTUVSet;
            set->Name.Set(("Set" + std::to_string(i)).c_str());
            model.UVSets.Add(set);
        }
        // Index 3 is deliberately too large for three sets, so accepting has to lower it to 2.
        ui::opt::TexSizeX = 3;
        ui::opt::TexSizeY = 3;
        ui::opt::MillionsOfPolygons = 2.5f;
        // Most of these start with values the call must change, so an out-value left unwritten
        // fails the checks below.
        float mapping = 0.0f;
        bool autoSmooth = true, preserve = true;
        float angle = 0.0f;
        int polygons = 20000, uvSmoothing = 7;
        testing_support::ModalAnswers answer({r.press});
        EXPECT_EQ(io::AskMicroVertexImportOptions(&mapping, &autoSmooth, &angle, &preserve, &polygons, &uvSmoothing,
                                                  model),
                  r.result);
        EXPECT_EQ(answer.asked, std::vector<std::string>{"REMAIN_UV_MAPPING|OBJ_READING"});
        Enumerator* methods = EnumeratorRegistry::GetOrCreate("SMOOTH_METHOD_ENUM");
        ASSERT_EQ(methods->GetCount(), 2);
        EXPECT_STREQ(methods->GetName(1), "ADAPTIVE_SUBDIV");
        // Must stop the test on a mismatch, since the loop below indexes the targets by this
        // count.
        ASSERT_EQ(model.RenderTargets.Count(), r.targets);
        for (int i = 0; i < r.targets; ++i) {
            EXPECT_EQ(model.RenderTargets[i]->rtSizeX, 2048);  // three sets: 4096 would pass the budget
            EXPECT_EQ(model.UVSets[i]->TexSizeY, 2048);
            EXPECT_STREQ(model.RenderTargets[i]->Name.c_str(), ("Set" + std::to_string(i)).c_str());
        }
        // The out-values are given whatever the answer.
        EXPECT_EQ(mapping, 2.5f);
        EXPECT_FALSE(autoSmooth);
        EXPECT_FALSE(preserve);
        EXPECT_EQ(angle, io::AutoSmoothLimitAngle);
        EXPECT_EQ(polygons, 20000);
        EXPECT_EQ(uvSmoothing, 0);
        // Only an accepted answer writes the reduced size back to the options; otherwise the
        // starting 3 stays.
        EXPECT_EQ(ui::opt::TexSizeX, r.press == 1 ? 2 : 3);
        ui::Dialog() = ui::DialogState{};
    }
    // The options outlive this test, so they are set again for whatever runs next.
    ui::opt::TexSizeX = ui::opt::TexSizeY = 2;
    ui::opt::MillionsOfPolygons = 4.0f;
}

// "DontSnapSubdVertices" is offered only for a model whose subdivision is to
// be snapped onto the sculpted surface, in both questions.
TEST(ImportQuestions, TheSnapChoiceFollowsTheModelsMark) {
    struct Case {
        bool ptex, mark;
    };
    // All four combinations run, because the expected result depends on the mark alone and not on
    // which question is asked.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        scene::PaintScene model;
        model.SnapSubdivision = c.mark;
        float mapping = 0.0f, angle = 0.0f;
        bool autoSmooth = false, preserve = false;
        int polygons = 20000, uvSmoothing = 0;
        testing_support::ModalAnswers answer({2});
        // The member is looked up under the class name of the question being shown, which differs
        // between the two.
        const std::string member =
            std::string(c.ptex ? "$AskAboutUV_Ptex" : "$AskAboutUV_class") + "::DontSnapSubdVertices";
        // Stays -1 if the question never opens, which matches neither expected value.
        int shown = -1;
        // The dialog's frame is inspected while the question is being asked, before the answer is
        // given.
        answer.onAsk = [&](const std::string&) {
            shown = ui::Dialog().CurrentDialogFrame->FindChild(member, true) != nullptr;
        };
        if (c.ptex)
            io::AskPtexImportOptions(&mapping, &autoSmooth, &angle, &preserve, &polygons, &uvSmoothing, model);
        else
            io::AskMicroVertexImportOptions(&mapping, &autoSmooth, &angle, &preserve, &polygons, &uvSmoothing, model);
        EXPECT_EQ(shown, c.mark ? 1 : 0) << c.ptex << c.mark;
        ui::Dialog() = ui::DialogState{};
    }
}

}  // namespace

// The tile question starts from the UV tile test: a layout wholly in tile
// (1, 0) is split into its tile (its corners come back to 0..1 whatever the
// answer); one with a face across u = 1 is left as it is.
TEST(ImportQuestions, ALayoutOutsideTheFirstTileIsSplitByTile) {
    struct Case {
        std::vector<float> faceU;  // left edge of each quarter-tile quad
        bool split;
    };
    // Quads starting at 1.1 and 1.5 end at 1.35 and 1.75, so both lie in tile 1. The one from 0.9
    // to 1.15 crosses u = 1 and prevents the split for the whole layout, including the quad at
    // 1.1. The last layout is already in the first tile.
    for (const Case& c : std::vector<Case>{{{1.1f, 1.5f}, true}, {{1.1f, 0.9f}, false}, {{0.1f, 0.5f}, false}}) {
        scene::PaintScene model;
        model.UVSets.Add(new scene::RTUVSet);
        for (float u0 : c.faceU) {
            const int f = model.Faces.Count();
            model.Faces.Add(scene::FacePatch());
            std::vector<int> corners;
            for (auto [du, v] : std::vector<std::pair<float, float>>{{0, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.45f}, {0, 0.45f}}) {
                scene::FaceCorner k{};
                k.U = k.SourceU = u0 + du;
                k.V = k.SourceV = v;
                corners.push_back(model.Corners.Add(k));
            }
            for (int k : corners) model.FaceCorners.Add(f, k);
            // The first corner is added again to close the loop, giving five entries for a quad.
            model.FaceCorners.Add(f, corners[0]);
        }
        // Taken before the question, which shifts the corners in place: 1.1 becomes 0.1.
        const float firstU = model.Corners[0].U;
        float mapping = 0.0f, angle = 0.0f;
        bool autoSmooth = false, preserve = false;
        int polygons = 20000, uvSmoothing = 0;
        testing_support::ModalAnswers cancel({2});
        io::AskMicroVertexImportOptions(&mapping, &autoSmooth, &angle, &preserve, &polygons, &uvSmoothing, model);
        EXPECT_FLOAT_EQ(model.Corners[0].U, c.split ? firstU - 1 : firstU) << c.faceU[0] << ", " << c.faceU[1];
        ui::Dialog() = ui::DialogState{};
    }
    ui::opt::TexSizeX = ui::opt::TexSizeY = 2;
}
