// Where small pictures go in the OpenGL renderer's shared textures ("pages"): rows of cells,
// filled left to right, a new row below when a cell does not fit. Sizes are in texels and
// include whatever border the caller wants around a picture.
#pragma once

#include <vector>

struct AtlasCell {
    int page = -1;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class AtlasPacker {
public:
    explicit AtlasPacker(int pageSize) : size(pageSize) {}

    int pageSize() const { return size; }
    // Pages ever opened; a page whose cells are all freed is empty and filled again first.
    int pageCount() const { return int(pages.size()); }
    bool pageInUse(int page) const;

    // A free cell of w x h: in a freed cell, on a row of pages already in use, or on a new
    // or emptied page. A cell larger than a page gets page -1.
    AtlasCell place(int w, int h);
    // Gives the cell back; true when that leaves its page empty.
    bool free(const AtlasCell& cell);
    // Forgets every page and cell.
    void clear() { pages.clear(); }

private:
    struct Row {
        int y = 0;
        int h = 0;
        int used = 0;
    };
    struct Page {
        std::vector<Row> rows;
        std::vector<AtlasCell> freed;
        int nextRowY = 0;
        int cells = 0;
    };
    bool placeOn(int index, int w, int h, AtlasCell& cell);

    int size;
    std::vector<Page> pages;
};
