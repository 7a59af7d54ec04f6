// The marked CLBs of a picture as the placer sees them: two slice sites a CLB, two slots
// (half slices) a site, and the places where a carry chain can climb a slice column.
#pragma once

#include <vector>

#include "device/site.h"
#include "generator/placer/picture_marks.h"

namespace coefgen::generator {

inline constexpr int kSlicesPerClb = 2;
inline constexpr int kSlotsPerSite = 2;

// Slots are numbered site by site: a site's slots are site * kSlotsPerSite + half.
inline constexpr int slotOf(int site, int half) {
    return site * kSlotsPerSite + half;
}
inline constexpr int siteOfSlot(int slot) {
    return slot / kSlotsPerSite;
}

// A carry chain's place: a slice column and the row of its lowest slice, which holds
// bits 0 and 1; bit b stands b / 2 rows higher.
struct ChainPlace {
    int column = 0;  // grid column, from 1
    int slice = 0;
    int bottom = 0;
    bool operator==(const ChainPlace&) const = default;
};

class SliceGrid {
  public:
    // The sites of the marked CLBs, numbered by row from the top, then by grid column,
    // slice 0 first.
    explicit SliceGrid(const PictureMarks& marks);

    int siteCount() const { return static_cast<int>(sites_.size()); }
    int slotCount() const { return siteCount() * kSlotsPerSite; }
    int clbCount() const { return clbCount_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The slice figure: at most this many slices may be in use.
    int sliceBudget() const { return sliceBudget_; }
    // The period or delay the picture promises, in ps; 0 when it names none.
    int promisedTime() const { return promisedTime_; }
    // Whether every marked CLB must hold a unit (PictureMarks::everyMarkOccupied).
    bool everyClbOccupied() const { return everyClbOccupied_; }

    const device::SliceSite& site(int index) const { return sites_[index].site; }
    // The site's CLB, numbered 0 ... clbCount() - 1 in the order of the sites.
    int clbOf(int site) const { return sites_[site].clb; }
    // The index of the site, or -1 when it lies off the grid or in an unmarked CLB.
    int siteAt(int row, int column, int slice) const;
    // The site `up` slices above the place's lowest one, or -1 as siteAt.
    int siteAbove(const ChainPlace& place, int up) const {
        return siteAt(place.bottom - up, place.column, place.slice);
    }
    // The slot of a chain's bit at the place: two bits a slice, the even one in half 0.
    int chainBitSlot(const ChainPlace& place, int bit) const {
        return slotOf(siteAbove(place, bit / kSlotsPerSite), bit % kSlotsPerSite);
    }
    // Every place where `slices` marked CLBs stand one above the other: by grid column,
    // then slice, then from the grid's bottom row up.
    std::vector<ChainPlace> chainPlaces(int slices) const;

  private:
    struct MarkedSite {
        device::SliceSite site;
        int clb = 0;
    };
    std::size_t key(int row, int column, int slice) const;

    int sliceBudget_ = 0;
    int promisedTime_ = 0;
    bool everyClbOccupied_ = true;
    int rows_ = 0;
    int columns_ = 0;
    int clbCount_ = 0;
    std::vector<MarkedSite> sites_;
    std::vector<int> siteIndex_;  // by key(): a marked site's index, or -1
};

// Per site, the carry chain that holds it, or -1: no other unit may go there.
class ChainOwners {
  public:
    // Every site free.
    explicit ChainOwners(const SliceGrid& grid);

    int at(int site) const { return owner_[site]; }
    // True when no chain but `chain` holds one of the `slices` sites from the place up.
    bool fits(int chain, const ChainPlace& place, int slices) const;
    // Gives those sites to `chain`, or frees them for an owner of -1.
    void assign(int owner, const ChainPlace& place, int slices);

  private:
    const SliceGrid* grid_;
    std::vector<int> owner_;
};

}  // namespace coefgen::generator
