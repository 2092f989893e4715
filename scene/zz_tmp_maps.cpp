#include "scene/paint_scene.h"
namespace scene {
int PaintScene::MapFaceIndex(int face) { return face >= 0 && face < FaceIndexMap.NValues ? FaceIndexMap[face] : -1; }
int PaintScene::UnmapFaceIndex(int p) { return p >= 0 && p < FaceIndexUnmap.NValues ? FaceIndexUnmap[p] : -1; }
}
