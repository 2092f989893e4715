// quil_artgen <output folder>: draws the shipped interface pictures and the
// default swatches and the arrow pointer into the folder beside the programs.
#include <cstdio>
#include <string>

#include "tools/artgen/artgen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quil_artgen <output folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    bool ok = artgen::MakeSkins(root);
    ok = artgen::MakeIcons(root) && ok;
    ok = artgen::MakeWidgetIcons(root) && ok;
    ok = artgen::MakePictures(root) && ok;
    ok = artgen::MakeToolPictures(root) && ok;
    ok = artgen::MakeSwatches(root) && ok;
    ok = artgen::MakeStartMenuPictures(root) && ok;
    ok = artgen::MakeSamplePictures(root) && ok;
    ok = artgen::MakeCursors(root) && ok;
    return ok ? 0 : 1;
}
