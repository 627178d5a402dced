#include "media/render/opengl/atlas_packer.hpp"

bool AtlasPacker::pageInUse(int page) const {
    return page >= 0 && page < pageCount() && pages[std::size_t(page)].cells > 0;
}

bool AtlasPacker::placeOn(int index, int w, int h, AtlasCell& cell) {
    Page& page = pages[std::size_t(index)];
    // A freed cell first, the smallest that fits, so a level's pictures take the places of
    // the last level's of the same size.
    int best = -1;
    for (std::size_t i = 0; i < page.freed.size(); ++i) {
        const AtlasCell& f = page.freed[i];
        if (f.w >= w && f.h >= h &&
            (best < 0 ||
             f.w * f.h < page.freed[std::size_t(best)].w * page.freed[std::size_t(best)].h))
            best = int(i);
    }
    if (best >= 0) {
        cell = page.freed[std::size_t(best)];
        page.freed.erase(page.freed.begin() + best);
        ++page.cells;
        return true;
    }
    // The lowest row that fits, so short pictures do not take tall rows.
    Row* row = nullptr;
    for (Row& r : page.rows)
        if (r.h >= h && size - r.used >= w && (!row || r.h < row->h))
            row = &r;
    if (!row) {
        if (size - page.nextRowY < h)
            return false;
        page.rows.push_back(Row{page.nextRowY, h, 0});
        page.nextRowY += h;
        row = &page.rows.back();
    }
    cell = AtlasCell{index, row->used, row->y, w, h};
    row->used += w;
    ++page.cells;
    return true;
}

AtlasCell AtlasPacker::place(int w, int h) {
    AtlasCell cell;
    if (w <= 0 || h <= 0 || w > size || h > size)
        return cell;
    for (int i = 0; i < pageCount(); ++i)
        if (pageInUse(i) && placeOn(i, w, h, cell))
            return cell;
    for (int i = 0; i < pageCount(); ++i)
        if (!pageInUse(i) && placeOn(i, w, h, cell))
            return cell;
    pages.emplace_back();
    placeOn(pageCount() - 1, w, h, cell);
    return cell;
}

bool AtlasPacker::free(const AtlasCell& cell) {
    if (!pageInUse(cell.page))
        return false;
    Page& page = pages[std::size_t(cell.page)];
    if (--page.cells > 0) {
        page.freed.push_back(cell);
        return false;
    }
    // Empty: laid out afresh by whatever comes next.
    page = Page();
    return true;
}
