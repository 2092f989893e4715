/*
 * Fills the member tables of the shared test classes; DerivedSample lists Sample's members first,
 * then its own.
 */
#include "tests/ClassEngine/test_classes.h"

QUIL_MEMBERS(Inner)
QUIL_MEMBER(_int, level);
QUIL_STR_MEMBER(label);
QUIL_MEMBERS_END

QUIL_MEMBERS(Sample)
QUIL_MEMBER(_bool, flag);
QUIL_MEMBER(_int, count);
QUIL_MEMBER(_float, ratio);
QUIL_MEMBER(_color, color);
QUIL_INDEX_MEMBER(mode, "TEST_MODES");
QUIL_MEMBER(_TextureID, texture);
QUIL_STR_MEMBER(name);
QUIL_OBJECT_MEMBER(inner);
QUIL_DELIMITER("line");
QUIL_MEMBER(CtrlFSlider, slider);
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(DerivedSample, Sample)
QUIL_MEMBER(_int, extra);
QUIL_MEMBERS_END

QUIL_MEMBERS(Other)
QUIL_MEMBER(_int, count);
QUIL_MEMBER(_int, ratio);
QUIL_STR_MEMBER(name);
QUIL_MEMBER(_int, own);
QUIL_MEMBERS_END

QUIL_MEMBERS(Moded)
QUIL_MEMBER_MASKED(_int, a, 1);
// Mode 0 gives mask 1, which shares no bit with 2, so b is hidden while a and c show; mode 1 gives
// 3 and shows all three.
QUIL_MEMBER_MASKED(_int, b, 2);
QUIL_MEMBER_MASKED(_int, c, 3);
QUIL_MEMBER(_int, modeSwitch);
QUIL_MEMBERS_END

QUIL_MEMBERS(Sparse)
QUIL_MEMBER(_int, first);
QUIL_MEMBER(_int, second);
QUIL_STR_MEMBER(text);
QUIL_MEMBERS_END
