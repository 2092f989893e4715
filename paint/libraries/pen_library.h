#pragma once
// The pens and strips libraries: pen shapes made from the files of the
// loaded folder. The pen list starts with the six built-in radial pens, then
// one pattern pen per picture or material clip and one curve pen per
// ".curv" file (one pen per base name, the earliest extension winning); the
// strip list starts with the plain shape that means "no strip". Every
// pattern pen keeps its settings in an ".xml" file beside its picture.
//
// Main thread only.

#include "ClassEngine/dynarray.h"
#include "paint/libraries/item_folders.h"
#include "paint/pens/pen_shape.h"

namespace paint {

// Owned pen shapes; CurrentPen / CurrentStrip (pen_shape.h) and their
// indices CurrentPenIndex / CurrentStripIndex (brush_dabs.h) point into them.
extern DynArray<BasicPenShape*> PenList;
extern DynArray<BasicPenShape*> StripList;
// Pen indices a stroke alternates between.
extern DynArray<int> MixedPenList;

class PensFolder : public ItemsFolder {
public:
    ~PensFolder() override;
    const char* GetBasePath() override;
    const char* GetExtension(int i) override;
    const char* GetSidecarExtension(int i) override;
    void ClearItems() override;
    void AddItem(const char* file) override;
    const char* GetItemFile(int i) override;
    void DeleteItem(int i) override;
    void OnLoaded() override;
    int ItemCount() override;
};

class StripsFolder : public PensFolder {
public:
    ~StripsFolder() override;
    const char* GetBasePath() override;
    const char* GetSidecarExtension(int i) override;
    void ClearItems() override;
    void AddItem(const char* file) override;
    const char* GetItemFile(int i) override;
    void DeleteItem(int i) override;
    int ItemCount() override;
};

PensFolder& PensLibrary();
StripsFolder& StripsLibrary();

// Writes the settings file of every pen that has a file (pattern pens: the
// picture's path with ".xml"; curve pens: Name.curv and Name.xml, both the
// whole pen, in the folder the pen belongs to).
void SavePenSettings();
// Reads the pattern pens' settings files back; DepthModulator 0 becomes 1
// and a Jitter beyond +-5 becomes 0.
void LoadPenSettings();
// Frees the picture data of every pen.
void ReleaseAllPenData();
// Adds pen i to the mixed-pen list (after emptying it and freeing every
// pen's data unless add); nothing for an index outside the list.
void SelectPenForMix(int i, bool add);

// Makes a curve pen of the current pens folder: Name set, the pen appended
// and made current. The pen list owns it.
class CurvyShape;
void AddCurvePen(CurvyShape* pen);

}  // namespace paint
