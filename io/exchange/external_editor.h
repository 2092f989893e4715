#pragma once
// Editing paint data in an outside image editor: a caller writes an exchange
// file, makes a connector that knows how to take the file back and hands both
// over; the editor named by the option EditorPath opens the file, and every
// save there runs the connector's OnFileChanged once, from the frame step.
// A stamp file beside the exchange file (its name with ".temp") marks the
// last save taken back. Main thread only.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace io {

// Exchange identifiers: a new exchange replaces the open one of its id.
constexpr int kEditCurrentLayerId = int(0xabcd1212u);
constexpr int kEditAllLayersId = int(0xabcd1211u);
constexpr int kEditProjectionId = int(0xabcd1231u);

class BaseConnector : public BaseClass {
    QUIL_REFLECTED(BaseConnector)
public:
    _str fileName;  // absolute path of the exchange file
    int id = 0;
    // The exchange file was saved in the editor.
    virtual void OnFileChanged() {}
};

// Every connector of an exchange still open; owns them.
ClassArray<BaseConnector>& OpenConnectors();

// Starts an exchange: the connector (handed over) watches fileName from now
// on under id, replacing any open connector of that id, and the editor is
// started on the file. Without a usable editor the user is asked for one.
void EditInExternalEditor(int id, BaseConnector* connector, const char* fileName);
// The frame step's look at the exchange files, at most every 300 ms.
void WatchExternalEditors();
// An image is open in an external editor (the watch has files to look at).
bool ExternalEditorsOpen();
// The same at a given tick count in milliseconds (the frame step passes the
// monotonic clock).
void WatchExternalEditorsAt(uint64_t nowMs);
void RemoveConnectorsById(int id);

// The editor's argument text: the path in double quotes, ":\\" written ":\"
// and "://" written ":/".
std::string EditorArgumentText(const char* path);
// The same path without the quotes, as the one argument the editor gets.
std::string EditorArgumentPath(const char* path);
// Starts the program with the path as its only argument; false when it could
// not be started.
bool StartEditor(const char* program, const char* path);

}  // namespace io
