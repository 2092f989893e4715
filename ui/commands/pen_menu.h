#pragma once
// The context menu of a pen of the pen library and the exchange of the pen's
// picture with PSD and TIFF files and the outside image editor: a save in
// the editor goes back into the pen by itself. Main thread only.

#include "ClassEngine/members.h"
#include "io/exchange/external_editor.h"

namespace paint {
class PatternPen;
}

namespace ui {

class BaseWidget;
class TextMenu;

// Exchange ids of the two editor connections of pens.
constexpr int kPenPsdExchangeId = int(0xABCD9876u);
constexpr int kPenTifExchangeId = int(0xABCD9877u);

// A pen's picture open in the editor: each save of the watched file is read
// into the pen's clip (TIFF when the watched name holds ".tif", else PSD),
// the clip saved back to its file and the current pen activated again.
class PenConnector : public io::BaseConnector {
    QUIL_REFLECTED(PenConnector)
public:
    _str clipFile;
    void OnFileChanged() override;
};

// Fills the context menu of the pattern pen at penIndex of the pen library
// each time it opens (its icon widget moves it): "DELETE_PEN",
// "SAVE_TO_PSDTIF", "READ_FROM_PSDTIF", "CONNECT_TO_PS", "CONNECT_TO_PSTIF",
// then "--> folder" for every other folder of the pen library.
void BuildPenContextMenu(BaseWidget* menu, int penIndex, paint::PatternPen* pen, BaseWidget* penWidget);

// The menu's commands; each true when it did its work.
bool SavePenToFile(paint::PatternPen* pen);
bool ReadPenFromFile(paint::PatternPen* pen);
bool ConnectPenToEditorPsd(paint::PatternPen* pen);
bool ConnectPenToEditorTif(paint::PatternPen* pen);

// The same without dialogs: a name holding ".tif" is TIFF, any other PSD.
bool WritePenPicture(paint::PatternPen& pen, const char* path);
bool ReadPenPicture(paint::PatternPen& pen, const char* path);
// Writes the exchange file ("Temp/pen.psd" or "Temp/pen.tif" in the user
// data folder) and opens it in the editor under its id.
bool ConnectPenToEditor(paint::PatternPen& pen, bool tiff);

}  // namespace ui
