#include "generator/placer/slice_grid.h"

#include <algorithm>

namespace coefgen::generator {

SliceGrid::SliceGrid(const PictureMarks& marks)
    : sliceBudget_(marks.sliceBudget),
      promisedTime_(marks.promisedTime),
      everyClbOccupied_(marks.everyMarkOccupied) {
    for (const auto& rows : marks.markedRows) {
        for (int row : rows) {
            rows_ = std::max(rows_, row);
        }
    }
    columns_ = static_cast<int>(marks.markedRows.size());
    siteIndex_.assign(static_cast<std::size_t>((rows_ + 1) * (columns_ + 1) * kSlicesPerClb), -1);
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
            const auto& rows = marks.markedRows[column - 1];
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                continue;
            }
            for (int slice = 0; slice < kSlicesPerClb; ++slice) {
                siteIndex_[key(row, column, slice)] = static_cast<int>(sites_.size());
                sites_.push_back({{row, column, slice}, clbCount_});
            }
            ++clbCount_;
        }
    }
}

std::size_t SliceGrid::key(int row, int column, int slice) const {
    return static_cast<std::size_t>((row * (columns_ + 1) + column) * kSlicesPerClb + slice);
}

int SliceGrid::siteAt(int row, int column, int slice) const {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return -1;
    }
    return siteIndex_[key(row, column, slice)];
}

std::vector<ChainPlace> SliceGrid::chainPlaces(int slices) const {
    std::vector<ChainPlace> places;
    for (int column = 1; column <= columns_; ++column) {
        for (int slice = 0; slice < kSlicesPerClb; ++slice) {
            for (int bottom = rows_; bottom >= slices; --bottom) {
                const ChainPlace place{column, slice, bottom};
                bool marked = true;
                for (int up = 0; up < slices && marked; ++up) {
                    marked = siteAbove(place, up) >= 0;
                }
                if (marked) {
                    places.push_back(place);
                }
            }
        }
    }
    return places;
}

ChainOwners::ChainOwners(const SliceGrid& grid) : grid_(&grid), owner_(grid.siteCount(), -1) {}

bool ChainOwners::fits(int chain, const ChainPlace& place, int slices) const {
    for (int up = 0; up < slices; ++up) {
        const int owner = owner_[grid_->siteAbove(place, up)];
        if (owner >= 0 && owner != chain) {
            return false;
        }
    }
    return true;
}

void ChainOwners::assign(int owner, const ChainPlace& place, int slices) {
    for (int up = 0; up < slices; ++up) {
        owner_[grid_->siteAbove(place, up)] = owner;
    }
}

}  // namespace coefgen::generator
