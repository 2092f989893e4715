#pragma once
// ZIP archives of folder trees.

namespace comms {

// Packs every file under folder (sub-folders included; the folder's own name
// leads the entry names with keepFolderName) into a new archive at zipPath;
// progress, when given, is told the share done. False when the archive could
// not be written. Not built yet (comms/io/pending.cpp): false, nothing written.
bool WriteZipArchive(const char* folder, const char* zipPath, bool keepFolderName, void (*progress)(float));

}  // namespace comms
