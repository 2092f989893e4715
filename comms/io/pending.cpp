// Services of the media library that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "comms/io/image_codecs.h"
#include "comms/io/polymesh.h"
#include "comms/io/zip_archive.h"

namespace comms {

// Will fit the coarse cage of the model export.
void PolyMesh::FitCoarseCage() {}

}  // namespace comms
