/*
 * An edit keeps its own text while the user types. Commit parses that text, clamps it, writes it
 * to the bound int, float or string and reports a real change, whereas Esc puts the value's text
 * back. Tests of the parsing rules set the text and call Commit directly; those about starting and
 * ending an edit, selection and the caret go through posted events and frames. Clipboard tests
 * first create a ProcessClipboard and stop unless it is ok.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "comms/core/services.h"
#include "comms/widgets/edit.h"
#include "field_fixture.h"

namespace control_test {
namespace {

// An edit at the form's child origin: its numeric box spans (106, 454) to
// (181, 475) in the standard theme (75 x 21).
constexpr float kBoxX = 150, kBoxY = 465, kOutX = 300, kOutY = 300;

class EditField : public Fields {
public:
    // The pointer type picks an int, float or string edit. The edit reads and writes through that
    // pointer, so the variable has to outlive it or be unbound first.
    cEdit* Edit(int* v) { return Add(form, new cEdit(form, v, nullptr, 0, 0, 0, true, true)); }
    cEdit* Edit(float* v) { return Add(form, new cEdit(form, v, nullptr, 0, 0, 0, true, true)); }
    cEdit* Edit(cStr* v) { return Add(form, new cEdit(form, v, nullptr, 0, 0, 0, true, true)); }
    // Clicks into the box: editing starts with everything selected.
    void StartEditing() {
        // The frame lays the edit out first; without it the click would find no box to hit.
        Frame();
        PointerAt(kBoxX, kBoxY);
        Click();
    }
};

// A text to commit and what should come of it. Int rows keep their values as floats too and are
// converted with int().
struct CommitCase {
    const char* text;
    bool floatEdit;
    float before;
    float after;  // the value after the commit
    bool reported;
};

TEST_F(EditField, CommitTable) {
    int lo = 0, hi = 10;
    // Text that does not parse leaves the value alone, and a number beyond int counts as such:
    // "99999999999" keeps 3 and is not cut to the limit 10. Either a comma or a point may separate
    // decimals.
    const CommitCase cases[] = {
        {"2,5", true, 1.5f, 2.5f, true},
        {"2.5", true, 1.5f, 2.5f, true},
        {"1e3", true, 1.5f, 1000.f, true},
        {"abc", true, 1.5f, 1.5f, false},
        {"", true, 1.5f, 1.5f, false},
        {"1.5", true, 1.5f, 1.5f, false},   // the same value is silent
        {"  -7x", false, 3, -7, true},      // blanks, sign, rest ignored
        {"15", false, 3, 10, true},         // limits 0..10 (below)
        {"10", false, 10, 10, false},
        {"99999999999", false, 3, 3, false},  // beyond int: unparsable
        {"2147483648", false, 3, 3, false},
        {"-2147483649", false, 3, 3, false},
        {"abc", false, 3, 3, false},
    };
    for (const CommitCase& c : cases) {
        form->changes.clear();
        float f = c.before;
        int i = int(c.before);
        cEdit* e = c.floatEdit ? Edit(&f) : Edit(&i);
        // The "  -7x" row goes without limits, since 0..10 would turn its -7 into 0 and hide what
        // was parsed.
        if (!c.floatEdit && std::strcmp(c.text, "  -7x") != 0) e->SetIntLimits(&lo, &hi);
        e->text = c.text;
        EXPECT_EQ(e->Commit(), c.reported) << c.text;
        if (c.floatEdit) EXPECT_FLOAT_EQ(f, c.after) << c.text;
        else EXPECT_EQ(i, int(c.after)) << c.text;
        ASSERT_EQ(form->changes.size(), c.reported ? 1u : 0u) << c.text;
        if (c.reported) {
            EXPECT_EQ(form->changes[0].code, c.floatEdit ? kChangeEditFloat : kChangeEditInt);
            EXPECT_EQ(form->changes[0].id, FindWidgetId(e));
            if (c.floatEdit) EXPECT_EQ(form->changes[0].newValue, &f);
            else EXPECT_EQ(form->changes[0].newValue, &i);
        }
        // The edit is unbound before f and i go out of scope, then removed; the child count is
        // zeroed by hand for the next row.
        e->Unbind();
        RemoveWidget(e, true);
        form->children.count = 0;
    }
}

TEST_F(EditField, IntRangeEdgesParse) {
    int v = 0;
    EXPECT_TRUE(ParseEditInt("2147483647", &v));
    EXPECT_EQ(v, INT_MAX);
    EXPECT_TRUE(ParseEditInt("-2147483648", &v));
    EXPECT_EQ(v, INT_MIN);
    // Leading zeros do not count towards the size, but the number itself is one above INT_MAX and
    // is refused. The result is checked against the range, not the number of digits.
    EXPECT_FALSE(ParseEditInt("0002147483648", &v));
    EXPECT_TRUE(ParseEditInt("+00012", &v));
    EXPECT_EQ(v, 12);
}

TEST_F(EditField, ShowsThreeDecimalsAndClampsAnOutsideValueSilently) {
    float f = 1.5f;
    EXPECT_STREQ(Edit(&f)->ValueToText().text, "1.500");
    int v = 5, lo = 0, hi = 10;
    cEdit* e = Edit(&v);
    e->SetIntLimits(&lo, &hi);
    Frame();
    v = 12;  // set from outside
    // The frame writes the clamped 10 back into the variable itself, not just into the text. It is
    // no edit by the user, so nothing is reported.
    Frame();
    EXPECT_EQ(v, 10);
    EXPECT_STREQ(e->text.text, "10");
    EXPECT_TRUE(form->changes.empty());
    // A report of an old value: the int limit clamps a committed 15 to 10.
    v = 3;
    e->text = "15";
    e->Commit();
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(*static_cast<const int*>(form->changes[0].newValue), 10);
}

TEST_F(EditField, PartnersStayApart) {
    int imin = 0, imax = 5;
    cEdit* minE = Edit(&imin);
    cEdit* maxE = Edit(&imax);
    // Both links are needed: the first lets the minimum push the maximum up, the second lets the
    // maximum push the minimum down.
    minE->upperPartner = maxE;
    maxE->lowerPartner = minE;
    minE->text = "7";
    minE->Commit();
    // A minimum of 7 overtakes the maximum 5, which moves to 7 + 1 = 8. In the same way a maximum
    // of 2 pushes the minimum from 7 down to 1.
    EXPECT_EQ(imin, 7);
    EXPECT_EQ(imax, 8);
    maxE->text = "2";
    maxE->Commit();
    EXPECT_EQ(imin, 1);
    form->changes.clear();
    float fmin = 0, fmax = 5;
    cEdit* fminE = Edit(&fmin);
    cEdit* fmaxE = Edit(&fmax);
    fminE->upperPartner = fmaxE;
    fmaxE->lowerPartner = fminE;
    fminE->text = "7";
    fminE->Commit();
    // Float partners keep a gap of 0.001 in place of the 1 used for ints.
    EXPECT_FLOAT_EQ(fmax, 7.001f);
    EXPECT_EQ(form->changes.size(), 1u);  // the partner is not reported
}

TEST_F(EditField, EscDiscardsEnterCommits) {
    int v = 5;
    cEdit* e = Edit(&v);
    StartEditing();
    ASSERT_TRUE(e->IsEditing());
    // Since the old text is selected, typing replaces it: "42" and not "542".
    EXPECT_EQ(e->selLen, 1);  // "5" selected
    PostText("42");
    Frame();
    EXPECT_STREQ(e->text.text, "42");
    Press(keys::kEsc);
    EXPECT_FALSE(e->IsEditing());
    EXPECT_EQ(v, 5);
    EXPECT_STREQ(e->text.text, "5");  // the value's text is back
    EXPECT_TRUE(form->changes.empty());
    StartEditing();
    PostText("42");
    Frame();
    Press(keys::kEnter);
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(e->IsEditing());
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeEditInt);
    // The undo steps end with the edit, so a later one cannot go back into text from before the
    // commit.
    EXPECT_EQ(e->undo.count, 0);
}

TEST_F(EditField, AClickOutsideCommitsAndStillActs) {
    int v = 5;
    cEdit* e = Edit(&v);
    auto* b = Add(form, new cButton(form, "OK", 0, -100, 0, true, true));
    StartEditing();
    PostText("8");
    Frame();
    PointerAt(130, 365);  // on the button
    Click();
    EXPECT_EQ(v, 8);
    EXPECT_FALSE(e->IsEditing());
    // The commit is reported before the press, so a handler of the button already sees the new 8.
    ASSERT_EQ(form->changes.size(), 2u);
    EXPECT_EQ(form->changes[0].code, kChangeEditInt);
    EXPECT_EQ(form->changes[1].code, kChangePressed);
    EXPECT_EQ(form->changes[1].id, FindWidgetId(b));
}

TEST_F(EditField, TabAndWheelCommit) {
    int a = 1, b = 2;
    cEdit* ea = Edit(&a);
    cEdit* eb = Add(form, new cEdit(form, &b, nullptr, 0, -40, 0, true, true));
    StartEditing();
    PostText("7");
    Frame();
    // Tab commits the first edit and moves on, and the second opens with its text selected, so "9"
    // replaces "2".
    Stroke(keys::kTab);
    EXPECT_EQ(a, 7);
    EXPECT_FALSE(ea->IsEditing());
    EXPECT_TRUE(eb->IsEditing());  // Tab focused the next edit, which edits
    PostText("9");
    Frame();
    PostKey(keys::kWheelDown, true);
    Frame();
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(eb->IsEditing());
}

TEST_F(EditField, ShiftSelections) {
    cStr s("abcdef");
    cEdit* e = Edit(&s);
    StartEditing();
    Stroke(keys::kLeft);  // clears the whole selection; caret 5
    for (int i = 0; i < 2; ++i) Stroke(keys::kLeft);
    ASSERT_EQ(e->caret, 3);
    ASSERT_EQ(e->selLen, 0);
    // The caret's place 3 becomes the anchor. One step left selects from 2 to 3, and the step back
    // empties the selection.
    Stroke(keys::kLeft, {keys::kShift});
    EXPECT_EQ(e->selStart, 2);
    EXPECT_EQ(e->selLen, 1);
    Stroke(keys::kRight, {keys::kShift});
    EXPECT_EQ(e->selLen, 0);
    EXPECT_EQ(e->caret, 3);
    // The anchor stays at 3: End selects 3 to 6, and Home then swings over to 0 to 3 without
    // keeping the part on the right.
    Press(keys::kEnd, {keys::kShift});
    EXPECT_EQ(e->selStart, 3);
    EXPECT_EQ(e->selLen, 3);
    Press(keys::kHome, {keys::kShift});  // from the anchor 3 back to 0
    EXPECT_EQ(e->selStart, 0);
    EXPECT_EQ(e->selLen, 3);
    EXPECT_EQ(e->caret, 0);
    Press(keys::kEnd);
    EXPECT_EQ(e->selLen, 0);
    Stroke(keys::kBackSpace);
    EXPECT_STREQ(e->text.text, "abcde");
    Stroke(keys::kUp);  // leaves and commits
    EXPECT_STREQ(s.text, "abcde");
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangeText);
    EXPECT_STREQ(static_cast<const char*>(form->changes[0].newValue), "abcde");
}

TEST_F(EditField, CaretFromPointerAndDragSelection) {
    cStr s("abcdef");  // 7 pixels a character from x = 106 + 5
    cEdit* e = Edit(&s);
    StartEditing();
    // The pointer is 17 pixels into the text, between boundary 2 at 14 and boundary 3 at 21, so
    // the nearer one is 2.
    PointerAt(111 + 14 + 3, kBoxY);  // nearer boundary 2 than 3
    PostKey(keys::kLeftButton, true);
    Frame();
    EXPECT_EQ(e->caret, 2);
    EXPECT_TRUE(e->dragSelecting);
    // 35 pixels is boundary 5, so the selection runs from the pressed 2 to 5, three characters.
    PostMove(111 + 35, kBoxY);
    Frame();
    EXPECT_EQ(e->selStart, 2);
    EXPECT_EQ(e->selLen, 3);
    // Letting go ends the drag but not the edit, unlike Enter or a click outside.
    PostKey(keys::kLeftButton, false);
    Frame();
    EXPECT_FALSE(e->dragSelecting);
    EXPECT_TRUE(e->IsEditing());
}

TEST_F(EditField, ClipboardPasteUndoAndReadOnly) {
    ProcessClipboard clip;
    ASSERT_TRUE(clip.ok);
    cStr s("hello");
    cEdit* e = Edit(&s);
    StartEditing();
    // Starting to edit has selected the whole text, so this copies all of "hello".
    Press(keys::kC, {keys::kControl});
    cStr got;
    ASSERT_TRUE(GetClipboardText(got));
    EXPECT_STREQ(got.text, "hello");
    // Select "ell" and paste over it.
    Press(keys::kHome);
    Stroke(keys::kRight);
    for (int i = 0; i < 3; ++i) Stroke(keys::kRight, {keys::kShift});
    ASSERT_EQ(e->selStart, 1);
    ASSERT_EQ(e->selLen, 3);
    SetClipboardText("ipp");
    Stroke(keys::kV, {keys::kControl});
    EXPECT_STREQ(e->text.text, "hippo");
    // The caret ends behind the pasted text, at 1 + 3 = 4.
    EXPECT_EQ(e->caret, 4);
    EXPECT_EQ(e->selLen, 0);
    // Undo brings back the text together with the caret and the selection, so "ell" is selected
    // again and ready to be cut.
    Stroke(keys::kZ, {keys::kControl});
    EXPECT_STREQ(e->text.text, "hello");
    EXPECT_EQ(e->caret, 4);
    EXPECT_EQ(e->selStart, 1);
    EXPECT_EQ(e->selLen, 3);
    // Cut takes the selection away.
    Press(keys::kX, {keys::kControl});
    EXPECT_STREQ(e->text.text, "ho");
    ASSERT_TRUE(GetClipboardText(got));
    EXPECT_STREQ(got.text, "ell");
    // Esc drops the cut: the bound string still holds "hello", and the field shows it again for
    // the read-only part.
    Press(keys::kEsc);

    // Read-only: focus, selection and copy work; nothing changes the text.
    e->readOnly = true;
    StartEditing();
    ASSERT_TRUE(e->IsEditing());
    PostText("zz");
    Frame();
    Stroke(keys::kBackSpace);
    Stroke(keys::kDelete);
    Stroke(keys::kV, {keys::kControl});
    Press(keys::kX, {keys::kControl});
    EXPECT_STREQ(e->text.text, "hello");
    Press(keys::kC, {keys::kControl});
    ASSERT_TRUE(GetClipboardText(got));
    EXPECT_STREQ(got.text, "hello");
    Press(keys::kEnter);
    EXPECT_TRUE(form->changes.empty());
}

TEST_F(EditField, HostilePastes) {
    ProcessClipboard clip;
    ASSERT_TRUE(clip.ok);
    cStr s;
    cEdit* e = Edit(&s);
    StartEditing();
    // Arbitrary bytes: the desktop's UTF-8 arrives as ANSI, unknown
    // characters as '?', broken sequences replaced.
    ASSERT_TRUE(SDL_SetClipboardText("a\xC3\xA9\xE2\x82\xAC\xE4\xB8\x80\xFF\xC3z") == 0);
    Stroke(keys::kV, {keys::kControl});
    // Seven characters come out, counting a question mark for what could not be converted; that is
    // the 7 added to the sizes below.
    EXPECT_STREQ(e->text.text, "a\xE9\x80???z");
    // A multi-megabyte paste is taken in one piece.
    std::string big(4 << 20, 'x');
    SetClipboardText(big.c_str());
    // The caret stands behind the first paste with nothing selected, so the big text (4,194,304
    // characters) is added to it and does not replace it.
    Stroke(keys::kV, {keys::kControl});
    EXPECT_EQ(e->text.length, int(big.size()) + 7);
    Frame();
    // The scroll is zero or negative: a long text is shifted to the left.
    EXPECT_LE(e->scroll, 0);
    Press(keys::kEnter);
    EXPECT_EQ(s.length, int(big.size()) + 7);
}

TEST_F(EditField, CopyReachesTheDesktopAsUtf8) {
    ProcessClipboard clip;
    ASSERT_TRUE(clip.ok);
    ASSERT_TRUE(SetClipboardText("\xE9\x80"));
    char* t = SDL_GetClipboardText();
    EXPECT_STREQ(t, "\xC3\xA9\xE2\x82\xAC");
    // The string from SDL_GetClipboardText belongs to the caller and must go back through
    // SDL_free.
    SDL_free(t);
}

// Keeps the texts of string reports, which live only during the call.
struct TextForm : cForm {
    using cForm::cForm;
    std::vector<std::pair<std::string, std::string>> texts;
    void OnChildChanged(int, int code, const void* oldValue, const void* newValue) override {
        // The strings are copied here because the pointers that the shared recorder keeps could
        // not be read later.
        if (code == kChangeText)
            texts.emplace_back(static_cast<const char*>(oldValue), static_cast<const char*>(newValue));
    }
};

TEST_F(EditField, StringReportsCarryOldAndNewText) {
    auto* f = new TextForm(nullptr, "Texts", {100, 100, 500, 500}, form->theme);
    AddWidget(f, 3);
    cStr s("old");
    auto* e = new cEdit(f, &s, nullptr, 0, 0, 0, true, true);
    f->AddChild(e);
    e->text = "new";
    EXPECT_TRUE(e->Commit());
    ASSERT_EQ(f->texts.size(), 1u);
    EXPECT_EQ(f->texts[0].first, "old");
    EXPECT_EQ(f->texts[0].second, "new");
    EXPECT_FALSE(e->Commit());  // the same text again is silent
    EXPECT_EQ(f->texts.size(), 1u);
}

TEST_F(EditField, UnboundShowsAndCommitsNothing) {
    int v = 4;
    cEdit* e = Edit(&v);
    e->Unbind();
    // With no value behind it the edit shows an empty text, and the "9" set afterwards has nowhere
    // to go, so Commit answers false.
    Frame();
    EXPECT_STREQ(e->text.text, "");
    e->text = "9";
    EXPECT_FALSE(e->Commit());
    EXPECT_EQ(v, 4);
}

TEST_F(EditField, DrawRequestAndLayout) {
    int v = 3;
    cEdit* e = Add(form, new cEdit(form, &v, "Size", 0, 0, 0, true, true));
    Frame();
    const ThemeDrawRequest* r = Find(ElementKind::Edit);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text.text, "3");
    EXPECT_STREQ(r->text2.text, "Size");
    EXPECT_FLOAT_EQ(r->rect.x0, 106);
    EXPECT_FLOAT_EQ(r->rect.x1, 181);
    EXPECT_FLOAT_EQ(r->rect.y1, 475);
    // The caption (4 x 7 + 2 x 6 wide) hangs left of the box.
    EXPECT_FLOAT_EQ(r->auxRect.x1, 106);
    // The caption takes 28 + 12 = 40 pixels, so it starts at 106 - 40 = 66; box and caption
    // together give the control's width of 115.
    EXPECT_FLOAT_EQ(r->auxRect.x0, 66);
    EXPECT_FLOAT_EQ(e->GetControlWidth(), 115);
    EXPECT_EQ(e->GetKind(), 5);
    EXPECT_TRUE(e->IsTabStop());
    EXPECT_FALSE(r->down);
    // An empty parent area: no layout and no drawing.
    form->innerRect = EmptyRect();
    form->clientRect = EmptyRect();
    Drawn().clear();
    // The edit is drawn directly because a whole frame could lay the form out again and refill the
    // two rectangles. The pointer r is stale once the draw list is cleared.
    e->OnRender();
    EXPECT_EQ(Find(ElementKind::Edit), nullptr);
}

}  // namespace
}  // namespace control_test
