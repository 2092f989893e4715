// The curve family's declarations: member tables and shared settings, the
// picture tool's stamp sampling, pen shape and store file, the font type and
// the text tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/tool_registry.h"
#include "paint/tools/tool_undo_data.h"
#include "tests/support/temp_files.h"

namespace {

// Asks the object for its current rows on each call, so the same tool can return different lists
// as the flags behind its member mask change. Callers take a fresh list after setting a flag.
std::vector<std::string> VisibleNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

TEST(CurveTools, CurveMembersAndTheSpacingMask) {
    paint::CurveTool& tool = paint::GetCurveTool();
    // The settings are globals that outlive a test, so the flag is set here rather than assumed;
    // the test leaves it false.
    paint::CurveUseSpacing = true;
    const std::vector<std::string> all = {
        "WhatToDo", "IgnoreBackFaces", "ClosedCurve", "UseSpacing", "D", "Spacing", "SpacingJitter", "PosJitter",
        "RotJitter", "RadiusJitter", "DepthJitter", "D", "CURVE_PROFILE", "CurveProfileLength",
        "CurveDepthModulator", "CurveRadiusModulator", "CurveOpacityModulator", "2", "SetCircle", "SetLine", "2",
        "Subdiv", "Equdist", "ToggleHardness", "D", "2", "STORE_CURVE", "RESTORE_CURVE", "", "@NaviControl@"};
    // Order and duplicates count: "D" and "2" occur several times, so a moved delimiter fails the
    // comparison as surely as a missing member.
    EXPECT_EQ(VisibleNames(tool), all);
    paint::CurveUseSpacing = false;  // the spacing rows and their delimiters hide
    std::vector<std::string> hidden = all;
    // Removes indices 4 to 11, from the "D" before "Spacing" to the "D" after "DepthJitter". That
    // is 8 of the 30 names, leaving 22; "UseSpacing" at index 3 stays, so the rows can be switched
    // on again.
    hidden.erase(hidden.begin() + 4, hidden.begin() + 12);
    EXPECT_EQ(VisibleNames(tool), hidden);
    // Every curve tool edits the same values.
    paint::PictTool& pict = paint::GetPictTool();
    // Compares addresses, not values: equal addresses prove that both tools edit one variable,
    // where equal values could be a coincidence. The two indices depend on the row order of each
    // tool, so a new row ahead of either one shifts them.
    EXPECT_EQ(tool.GetMemberAddress(2, &tool), pict.GetMemberAddress(9, &pict));
    EXPECT_EQ(paint::CurveSpacing, 1.0f);
    EXPECT_EQ(paint::CurveProfileLength, 1.0f);
    Enumerator* shapes = EnumeratorRegistry::GetOrCreate("CURVE_SHAPES_ENUM");
    EXPECT_EQ(shapes->GetCount(), 9);
    // Running the setup again must not append the entries a second time; the count stays at 9.
    paint::EnsureCurveEnumerations();
    EXPECT_EQ(shapes->GetCount(), 9);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("CURVE_WHAT_TO_DO")->GetCount(), 5);
    EXPECT_EQ(tool.GetOrderKey(), 7.0f);
    EXPECT_STREQ(tool.GetWorkHintKey(), "CURVE_TOOL_HINT_ADD_POINT");
    _str kind, extension;
    tool.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.c_str(), "Curve");
    EXPECT_STREQ(extension.c_str(), "curv");
    EXPECT_FALSE(tool.AllowsLineStrokes());
    EXPECT_EQ(tool.GetStrokeFlags(), 0);
}

// The spacing slider shows its value times 100 (no reciprocal display), and
// the recent-store pick of every curve tool carries the type text
// "CURR_STORE_IDX".
TEST(CurveTools, SpacingSliderAndStoreIndexRegistration) {
    BaseClass* tools[] = {&paint::GetCurveTool(), &paint::GetPictTool(), &paint::GetTextTool()};
    for (BaseClass* tool : tools) {
        SCOPED_TRACE(tool->GetClassName());
        ClassRecord* record = tool->GetClassRecord();
        ASSERT_NE(record, nullptr);
        int storeIndices = 0;
        for (int i = 0; i < record->members.Count(); ++i) {
            const MemberEntry* e = record->members[i];
            // An empty name does not single out one member, so the type handler has to match as
            // well before the type text is checked.
            if (std::strcmp(e->name, "") == 0 && e->handler == GetTypeHandler<_index>()) {
                ++storeIndices;
                EXPECT_STREQ(e->ownerClass, "CURR_STORE_IDX");
            }
        }
        // Requiring exactly one match also keeps the loop honest: with no match the type text
        // check above would never run.
        EXPECT_EQ(storeIndices, 1);
    }
    const MemberEntry* spacing = nullptr;
    ClassRecord* curve = paint::GetCurveTool().GetClassRecord();
    // Searches the class record's table instead of the visible rows, because "Spacing" drops out
    // of those while CurveUseSpacing is false.
    for (int i = 0; i < curve->members.Count(); ++i)
        if (std::strcmp(curve->members[i]->name, "Spacing") == 0) spacing = curve->members[i];
    ASSERT_NE(spacing, nullptr);
    // The cast is unchecked and relies on this member having been registered with a float slider
    // range as its extra data.
    const auto* range = static_cast<const FloatSliderRange*>(spacing->extra);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->minimum, 0.25f);
    EXPECT_EQ(range->maximum, 10.0f);
    EXPECT_EQ(range->defaultValue, 1.0f);
    // With this scale the range 0.25 to 10 reads as 25 to 1000 on the slider, and the default 1 as
    // 100.
    EXPECT_EQ(range->scale, 100.0f);
    EXPECT_EQ(range->flag, 0);
}

TEST(CurveTools, PictureMembersStartEmpty) {
    paint::PictTool& pict = paint::GetPictTool();
    const std::vector<std::string> names = VisibleNames(pict);
    // Stops the test on a wrong size, since the lines below index as far as 22.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[1], "DepthTexture");
    EXPECT_EQ(names[4], "NumRepeats");
    EXPECT_EQ(names[6], "PExtrusion");
    EXPECT_EQ(names[22], "STORE_PICT");
    EXPECT_EQ(paint::PictRepeats, 1);
    EXPECT_EQ(paint::PictColorTexture, -1);
    EXPECT_EQ(paint::PictDepthTexture, -1);
    EXPECT_EQ(paint::PictFalloff, 0);
    EXPECT_EQ(paint::PictExtrusion, 0);
    EXPECT_EQ(paint::CurveDepthModulator * paint::CurveRadiusModulator * paint::CurveOpacityModulator, 1.0f);
    EXPECT_EQ(pict.GetOrderKey(), 7.6f);
    EXPECT_EQ(pict.GetIcon().index, 21);
}

TEST(CurveTools, StampSamplingAlongAndAcrossTheCurve) {
    paint::PictTool& pict = paint::GetPictTool();
    paint::PictRepeats = 3;
    paint::CurveWhatToDo = 0;  // "CURVE_PAINT"
    // The 9s lie outside the values expected below, so a call that left the stamp unwritten would
    // show.
    float stamp[2] = {9, 9};
    // Three copies put the position 0.5 at 0.5 * 3 = 1.5, halfway through the second copy, which
    // is 0 in centred coordinates. Across the curve, 0.25 becomes 0.25 - 0.5 = -0.25.
    EXPECT_EQ(pict.PictureCoverage(stamp, 0.5f, 0.25f), 1.0f);
    EXPECT_NEAR(stamp[0], 0, 1e-6f);  // the middle of the second copy
    EXPECT_NEAR(stamp[1], -0.25f, 1e-6f);
    EXPECT_EQ(pict.PictureCoverage(stamp, 0.5f, 0.0f), 0.0f);  // on the border
    EXPECT_EQ(pict.PictureTexelCoverage(stamp, 1.0f, 0.5f), 0.0f);
    paint::CurveFlip = -1;  // a mirrored copy mirrors across the curve
    pict.PictureCoverage(stamp, 0.5f, 0.25f);
    EXPECT_NEAR(stamp[1], 0.25f, 1e-6f);
    paint::CurveFlip = 1;
    paint::CurveWhatToDo = 2;  // "CURVE_FREEZE": falls off across
    paint::PictFalloff = 0.5f;
    // The expected weight is 0.75 squared, 0.5625; the same position gave full coverage above, in
    // paint mode without falloff.
    EXPECT_NEAR(pict.PictureCoverage(stamp, 0.5f, 0.25f), std::pow(0.75f, 2.0f), 1e-5f);
    // Puts the shared settings back, because later tests use the same tool objects and globals.
    paint::PictFalloff = 0;
    paint::CurveWhatToDo = 0;
    paint::PictRepeats = 1;

    paint::CurveTool& curve = paint::GetCurveTool();
    // The plain curve tool covers fully and must leave the stamp alone; the 7 reveals any write.
    stamp[0] = 7;
    EXPECT_EQ(curve.PictureCoverage(stamp, 0.3f, 0.3f), 1.0f);
    EXPECT_EQ(stamp[0], 7);

    paint::PatternImage none[3];
    paint::PictPen pen(none[0], none[1], none[2], 0, 0);
    float colour[4], factors[4];
    pen.ColorAndSpecular(0, 0, colour, factors, 0);
    EXPECT_EQ(factors[0], 0);  // no depth picture
    EXPECT_EQ(factors[1], 1);  // full specular without its picture
}

// "CURVE_ERASE" takes the weight from the colour picture's coverage; with no
// colour picture loaded there is nothing to erase along the curve.
TEST(CurveTools, EraseWeightIsTheColourPicturesCoverage) {
    paint::PictTool& pict = paint::GetPictTool();
    paint::CurveWhatToDo = 1;  // "CURVE_ERASE"
    paint::PictFalloff = 0;    // no falloff across: the weight is the coverage alone
    struct Case {
        // The weight comes from the top byte: 0x40 is 64, giving 64 / 255, about 0.251, whatever
        // the lower three bytes hold. 0x00778899 is not zero, so it still loads a picture, one
        // with no coverage.
        uint32_t texel;  // every texel of a 2 x 2 colour picture; 0 for none
        float weight, tolerance;
    } cases[] = {{0x40112233u, 64.0f / 255.0f, 1e-5f},
                 {0xFF445566u, 1.0f, 1e-5f},
                 {0x00778899u, 0.0f, 1e-5f},
                 // No picture: a picture without pixels samples as 1 of 255.
                 {0, 0.0f, 1.01f / 255.0f}};
    for (const Case& c : cases) {
        // Drops the previous case's picture first; otherwise the last case, which loads none,
        // would sample the texels of the one before it.
        pict.ColorPicture.Free();
        if (c.texel) {
            pict.ColorPicture.Width = pict.ColorPicture.Height = 2;
            pict.ColorPicture.Pixels = new uint32_t[4]{c.texel, c.texel, c.texel, c.texel};
        }
        float stamp[2];
        // The last case's tolerance is just above 1 / 255, so it accepts the small value sampled
        // without pixels. The texel is printed in hex to identify a failing case.
        EXPECT_NEAR(pict.PictureCoverage(stamp, 0.5f, 0.5f), c.weight, c.tolerance) << std::hex << c.texel;
    }
    pict.ColorPicture.Free();
    paint::CurveWhatToDo = 0;
}

TEST(CurveTools, PictureFileRoundTripWithoutTextures) {
    const std::string dir = testing_support::MakeTempDir("quil_pict_");
    const std::string path = dir + "/curve.pict";
    paint::PictTool& pict = paint::GetPictTool();
    pict.Clear();
    // The five arrays run in parallel, one entry per point, and have to grow together. Only the
    // middle point is marked sharp, so a shifted flag would be noticed.
    for (int i = 0; i < 3; ++i) {
        pict.Positions.Add(comms::cVec3(float(i), 1, 2));
        pict.Directions.Add(comms::cVec3(0, 0, 1));
        pict.Radii.Add(0.5f + float(i));
        pict.Depths.Add(float(i) * 2);
        pict.SharpFlags.Add(uint8_t(i == 1));
    }
    paint::CurveClosed = true;
    paint::PictExtrusion = -0.5f;
    paint::PictFalloff = 0.25f;
    paint::PictRepeats = 4;
    pict.SaveStoreFile(path.c_str());
    const std::string bytes = testing_support::ReadFile(path);
    // Each point takes 33 bytes: 12 for the position, 12 for the direction, 4 each for radius and
    // depth, and 1 for the sharp flag. The total is 8 + 99 + 16 + 12 = 135. A short file stops
    // here, before the edits at fixed offsets below.
    ASSERT_EQ(bytes.size(), 8u + 3 * 33 + 16 + 12);
    EXPECT_EQ(bytes.substr(0, 4), std::string("2CIP"));

    // Moves the tool and settings away from what was saved, so the values checked after loading
    // can only come from the file.
    pict.Clear();
    paint::CurveClosed = false;
    paint::PictRepeats = 1;
    // A stale texture index must not survive loading a file saved without textures; it goes back
    // to -1.
    paint::PictColorTexture = 5;
    pict.OnSurface = false;  // the file does not carry it
    ASSERT_TRUE(pict.LoadStoreFile(path.c_str()));
    EXPECT_FALSE(pict.OnSurface);
    pict.OnSurface = true;
    ASSERT_EQ(pict.PointCount(), 3);
    EXPECT_EQ(pict.Positions[2].x, 2);
    EXPECT_EQ(pict.Radii[1], 1.5f);
    EXPECT_EQ(pict.Depths[2], 4);
    EXPECT_EQ(pict.SharpFlags[1], 1);
    EXPECT_TRUE(paint::CurveClosed);
    EXPECT_EQ(paint::PictExtrusion, -0.5f);
    EXPECT_EQ(paint::PictFalloff, 0.25f);
    EXPECT_EQ(paint::PictRepeats, 4);
    EXPECT_EQ(paint::PictColorTexture, -1);
    EXPECT_EQ(pict.Spline.segments.count, 3);  // closed: back to the first point

    // A point count past the file, and another tag, are refused.
    std::string bad = bytes;
    // The count sits in bytes 4 to 7, low byte first, so this reads 0x0FFFFFFF, or 268435455
    // points. It is positive even as a signed number, so only a comparison with the file's size
    // can reject it.
    bad[4] = '\xff', bad[5] = '\xff', bad[6] = '\xff', bad[7] = '\x0f';
    testing_support::PutFile(dir, "bad.pict", bad);
    EXPECT_FALSE(pict.LoadStoreFile((dir + "/bad.pict").c_str()));
    // The refused load left the three points from the good file in place.
    EXPECT_EQ(pict.PointCount(), 3);
    // Everything after the tag is still the valid body, so the refusal can only be due to the tag.
    testing_support::PutFile(dir, "other.pict", "CUR2" + bytes.substr(4));
    EXPECT_FALSE(pict.LoadStoreFile((dir + "/other.pict").c_str()));
    pict.Clear();
    paint::CurveClosed = false;
    paint::PictRepeats = 1;
    paint::PictExtrusion = paint::PictFalloff = 0;
    testing_support::RemoveTree(dir);
}

TEST(CurveTools, UndoArraysOfTheRegisteredCurveTool) {
    // Empties the registry so that the curve tool registered next gets index 0, the index used
    // below.
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&paint::GetCurveTool(), "CurveTool");
    paint::CurveTool& curve = paint::GetCurveTool();
    curve.Clear();
    curve.Positions.Add(comms::cVec3(1, 2, 3));
    curve.Directions.Add(comms::cVec3(0, 1, 0));
    curve.Radii.Add(2.5f);
    curve.Depths.Add(-1);
    curve.SharpFlags.Add(1);
    paint::CurveArrays a;
    ASSERT_TRUE(paint::GetCurveArrays(0, a));
    EXPECT_FALSE(paint::GetCurveArrays(3, a));
    ASSERT_EQ(a.flags.size(), 1u);
    // Positions are handed over as a flat run of floats, three per point, so index 2 is the z of
    // the first point.
    EXPECT_EQ(a.positions[2], 3);
    a.positions[0] = 7;
    // The flags decide the number of points: two flags against one point's floats restore two
    // points, and the second gets a position of zero.
    a.flags.push_back(0);  // a second point the other arrays lack
    // Emptied so that the points found afterwards come from the arrays and not from the tool's
    // earlier state.
    curve.Clear();
    ASSERT_TRUE(paint::SetCurveArrays(0, a));
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_EQ(curve.Positions[0].x, 7);
    EXPECT_EQ(curve.Radii[0], 2.5f);
    EXPECT_EQ(curve.Depths[0], -1);
    EXPECT_EQ(curve.Positions[1].x, 0);
    curve.Clear();
    paint::ResetToolRegistryForTests();
}

TEST(CurveTools, FontTypeAndTextTool) {
    paint::_WinFont font;
    EXPECT_TRUE(font.IsCompatibleType("int", 4));
    // Both types are 4 bytes here, so the type name has to take part in the decision, not the size
    // alone.
    EXPECT_FALSE(font.IsCompatibleType("float", 4));
    paint::TextTool& text = paint::GetTextTool();
    EXPECT_STREQ(paint::TextToType.c_str(), "") << "the text to type starts empty";
    // An index set without loading a font: saving writes an empty "TextFont" element, and loading
    // that element back leaves the index at 7.
    paint::TextFont = 7;
    XmlNode tree;
    text.SaveToXml(&tree, &text, nullptr);
    XmlNode* element = tree.FindChild("TextFont");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->GetValue(), "");
    EXPECT_EQ(element->ChildCount(), 0);
    ErrorCollector silent;
    text.LoadFromXml(&tree, &text, &silent, nullptr);
    EXPECT_EQ(paint::TextFont, 7);
    EXPECT_EQ(text.CurveAcrossSign(), 1.0f);
    paint::TextFlip = true;
    EXPECT_EQ(text.CurveAcrossSign(), -1.0f);
    paint::TextFlip = false;
    _str kind, extension;
    text.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.c_str(), "Text");
    EXPECT_STREQ(extension.c_str(), "text");
    EXPECT_EQ(text.GetOrderKey(), 7.5f);
    EXPECT_STREQ(VisibleNames(text)[0].c_str(), "TextFont");
}

}  // namespace
