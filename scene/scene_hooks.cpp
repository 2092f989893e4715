#include "scene/scene_hooks.h"

namespace scene::scene_hooks {

Table& Get() {
    static Table table;
    return table;
}

void DeleteMeshMaterial(comms::cMeshMaterial* material) {
    if (!material) return;
    if (auto f = Get().deleteMeshMaterial) f(material);
}

void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState) {
    if (auto f = Get().clearGlobalState) f(scene, step, isGlobal, keepGlobalState);
}

void DeleteElementFaces(int kind, int index) {
    if (auto f = Get().deleteElementFaces) f(kind, index);
}

bool ActiveToolQuery(ToolQuery query) {
    auto f = Get().activeToolQuery;
    return f ? f(query) : false;
}

bool ActiveToolInput(ToolInput event) {
    auto f = Get().activeToolInput;
    return f ? f(event) : false;
}

bool OfferInputToBackground(ToolInput event) {
    auto f = Get().offerInputToBackground;
    return f ? f(event) : false;
}

void PrepareToolInput(ToolInput event) {
    if (auto f = Get().prepareToolInput) f(event);
}

bool LeftDownFallback() {
    auto f = Get().leftDownFallback;
    return f ? f() : false;
}

void ScreenshotKey() {
    if (auto f = Get().screenshotKey) f();
}

int DabFaceCount() {
    auto f = Get().dabFaceCount;
    return f ? f() : 0;
}

int DabFace(int i) {
    auto f = Get().dabFace;
    if (!f || i < 0 || i >= DabFaceCount()) return -1;
    return f(i);
}

bool PenPattern(float* radius, float* sizeS, float* sizeT) {
    *radius = 0.0f, *sizeS = 0.0f, *sizeT = 0.0f;
    auto f = Get().penPattern;
    return f ? f(radius, sizeS, sizeT) : false;
}

bool BuildSubdividedFaceMap(PaintScene& scene) {
    auto f = Get().buildSubdividedFaceMap;
    if (!f) return false;
    f(scene);
    return true;
}

bool ImportTextureSizeRecords(BaseClass** uvSets, BaseClass** remembered) {
    *uvSets = nullptr, *remembered = nullptr;
    auto f = Get().importTextureSizeRecords;
    return f ? f(uvSets, remembered) : false;
}

void TextureViewToUV(float x, float y, const float view[4], float* u, float* v) {
    if (auto f = Get().textureViewToUV; f && f(x, y, view, u, v)) return;
    *u = view[2] != 0.0f ? (x - view[0]) / view[2] : 0.0f;
    *v = view[3] != 0.0f ? (y - view[1]) / view[3] : 0.0f;
}

void SaveAllOptions(bool dockLayout, bool presets, bool hotKeys) {
    if (auto f = Get().saveAllOptions) f(dockLayout, presets, hotKeys);
}
void ToolsOnAppExit() {
    if (auto f = Get().toolsOnAppExit) f();
}
void SavePenSettings() {
    if (auto f = Get().savePenSettings) f();
}
bool IsSceneModified() {
    auto f = Get().isSceneModified;
    return f ? f() : false;
}
int ShowModalDialog(const char* textKey, const char* captionKey) {
    auto f = Get().showModalDialog;
    return f ? f(textKey, captionKey) : 0;
}
void ClearUndoStore() {
    if (auto f = Get().clearUndoStore) f();
}
bool SaveSceneCommand() {
    auto f = Get().saveSceneCommand;
    return f ? f() : false;
}
void FreeFaceBufferCache() {
    if (auto f = Get().freeFaceBufferCache) f();
}
void UndoStep() {
    if (auto f = Get().undoStep) f();
}
void ToolsOnSceneMeshesChanged() {
    if (auto f = Get().toolsOnSceneMeshesChanged) f();
}
void RequestLowPolyRebuild(PaintScene& scene) {
    if (auto f = Get().requestLowPolyRebuild) f(scene);
}
bool BuildCellMeshes(PaintScene& scene, const UniKey3& cell, int renderTarget) {
    auto f = Get().buildCellMeshes;
    if (!f) return false;
    f(scene, cell, renderTarget);
    return true;
}
void RefreshCellMesh(PaintScene& scene, CellDrawEntry& mesh) {
    if (auto f = Get().refreshCellMesh) f(scene, mesh);
}
bool DisplaceObject() {
    auto f = Get().displaceObject;
    return f ? f() : false;
}
bool UseMultipleRenderTargets() {
    auto f = Get().useMultipleRenderTargets;
    return f ? f() : true;
}
void UploadChangedTiles(MicroVertexGrid& grid) {
    if (auto f = Get().uploadChangedTiles) f(grid);
}
void InvalidateFaceCells(PaintScene& scene, int face) {
    if (auto f = Get().invalidateFaceCells) f(scene, face);
}
void RefreshTexelNormals(PaintScene& scene) {
    if (auto f = Get().refreshTexelNormals) f(scene);
}

bool ToolAllowsUndo() {
    auto f = Get().toolAllowsUndo;
    return f ? f() : true;
}
void WaitForSurfaceJob() {
    if (auto f = Get().waitForSurfaceJob) f();
}
void FlushPendingStroke() {
    if (auto f = Get().flushPendingStroke) f();
}
void RegisterUndoMakers() {
    if (auto f = Get().registerUndoMakers) f();
}
bool LoadSceneFile(PaintScene& scene, const char* path) {
    auto f = Get().loadSceneFile;
    if (!f) return false;
    f(scene, path);
    return true;
}
void ImportModel(int kind, const char* path) {
    if (auto f = Get().importModel) f(kind, path);
}
bool NewestRecentFile(std::string* out) {
    auto f = Get().newestRecentFile;
    return f ? f(out) : false;
}
void CloseContentPanels() {
    if (auto f = Get().closeContentPanels) f();
}
void EndOfFrameStep(int step) {
    if (auto f = Get().endOfFrameStep) f(step);
}
void CaptureFaceLayerSnapshot(PaintScene& scene, int face, FaceLayerSnapshot& snapshot, bool skipWhenNoData) {
    if (auto f = Get().captureFaceLayerSnapshot) f(scene, face, snapshot, skipWhenNoData);
}
void SaveLayerListXml(PaintScene& scene, _str& out) {
    if (auto f = Get().saveLayerListXml) f(scene, out);
}

}  // namespace scene::scene_hooks
