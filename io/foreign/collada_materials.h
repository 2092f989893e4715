#pragma once
// The importer classes of the Collada codec and its material mapping: one
// Collada material becomes one material record of the mesh codecs, and the
// eight texture slots of the record are bound to the kit's texture channels
// by one table that the importer and the exporter share.

#include <string>

#include "comms/io/meshmaterial.h"
#include "platform/collada/collada_kit.h"

namespace comms {

class PolyMesh;

// The kit channel of texture slot i (daekit::kChannelNone for a slot with
// no channel, and for every number outside 0..7).
int ColladaSlotChannel(int slot);

// Colours copied between the kit's and the record's layout (R, G, B, A).
void CopyColladaColor(const float from[4], float to[4]);

// What the importers of one decode share: the file and the mesh being built.
struct FCImportContext {
    std::string fileName;
    PolyMesh* mesh = nullptr;
};

class FCEntityImporter {
public:
    explicit FCEntityImporter(FCImportContext& context) : context_(context) {}
    virtual ~FCEntityImporter() = default;
    FCEntityImporter(const FCEntityImporter&) = delete;
    FCEntityImporter& operator=(const FCEntityImporter&) = delete;
    virtual bool Import() = 0;

protected:
    FCImportContext& context_;
};

// Fills its record from one material: the name always; the colours, values
// and texture slots from the effect's standard profile when it has one (the
// specular colour only for Phong and Blinn lighting); everything else keeps
// the record's defaults. Cannot fail.
class FCMaterialImporter : public FCEntityImporter {
public:
    FCMaterialImporter(FCImportContext& context, const daekit::Material& material)
        : FCEntityImporter(context), material_(material) {}
    bool Import() override;
    cMeshMaterial& Record() { return record_; }

private:
    const daekit::Material& material_;
    cMeshMaterial record_;
};

}  // namespace comms
