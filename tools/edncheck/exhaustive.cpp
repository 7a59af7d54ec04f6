#include "edncheck/exhaustive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "edncheck/simulate.h"

namespace coefgen::edncheck {

namespace {

// 256 lanes: x bits 0 ... 5 vary within each 64-bit part, bits 6 and 7 across the parts.
constexpr int kParts = 4;
constexpr int kLaneBits = 6 + std::countr_zero(static_cast<unsigned>(kParts));
constexpr int kLanes = 64 * kParts;
using Word = std::array<std::uint64_t, kParts>;

constexpr int kZeroSlot = 0;
constexpr int kOneSlot = 1;

// The operations a netlist compiles to. A pair table holds all 16 functions of two
// signals in 16 slots, so that the LUT4s that share their first two inputs (a digit's
// partial products) each cost two or three selects.
enum class OpKind : std::uint8_t { kNot, kXor, kLut2, kPairTable, kLut3, kLut4, kMux };

struct Operation {
    OpKind kind;
    int out;                // the slot written; a pair table's first of 16
    std::array<int, 3> in;  // kLut3/kLut4: the pair table, then the inputs it leaves
    std::uint16_t table;    // kLut2: truth table; kLut3/kLut4: the pair functions, 4 bits each
};

// A LUT's function: bit a of `table` is the output where input i carries bit i of a.
struct Function {
    std::vector<int> inputs;  // slots
    std::uint32_t table = 0;
};

// The function with input k gone; where the rest carry pattern b, input k carries
// bitOf(b).
template <typename BitOf>
Function without(const Function& f, std::size_t k, BitOf bitOf) {
    Function g;
    g.inputs = f.inputs;
    g.inputs.erase(g.inputs.begin() + static_cast<long>(k));
    for (unsigned b = 0; b < (1u << g.inputs.size()); ++b) {
        const unsigned low = b & ((1u << k) - 1);
        const unsigned a = ((b >> k) << (k + 1)) | (bitOf(b) << k) | low;
        g.table |= ((f.table >> a) & 1u) << b;
    }
    return g;
}

// The function with its constant inputs put in, each repeated input once, and the
// inputs it ignores left out.
Function reduce(Function f) {
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t k = 0; k < f.inputs.size() && !changed; ++k) {
            const int slot = f.inputs[k];
            if (slot == kZeroSlot || slot == kOneSlot) {
                f = without(f, k, [&](unsigned) { return slot == kOneSlot ? 1u : 0u; });
                changed = true;
                break;
            }
            for (std::size_t j = 0; j < k && !changed; ++j) {
                if (f.inputs[j] == slot) {
                    f = without(f, k, [&](unsigned b) { return (b >> j) & 1u; });
                    changed = true;
                }
            }
            if (changed) {
                break;
            }
            bool ignored = true;
            for (unsigned a = 0; a < (1u << f.inputs.size()) && ignored; ++a) {
                ignored = ((f.table >> a) & 1u) == ((f.table >> (a | (1u << k))) & 1u);
            }
            if (ignored) {
                f = without(f, k, [](unsigned) { return 0u; });
                changed = true;
            }
        }
    }
    return f;
}

// Where a slot's word is valid. Lanes are x bits 0 ... 7 ("step" words, evaluated once
// for every value of the middle x bits), or the middle x bits 8 ... 8 + m - 1 ("middle"
// words, evaluated once for every value of the outer bits, the lane for each value of the
// middle bits); a word that depends on neither is the same in every lane ("outer").
enum class Layout : std::uint8_t { kOuter, kMiddle, kStep };

// The netlist as word operations in three lists: those of outer words, of middle words,
// and of step words, which read a middle word through a step word that holds the one
// lane of the step (a broadcast).
class Program {
  public:
    Program(const Netlist& netlist, int middleBits) {
        newSlot(Layout::kOuter);  // kZeroSlot
        newSlot(Layout::kOuter);  // kOneSlot
        std::vector<int> netSlot(netlist.design.nets.size(), kZeroSlot);
        const auto& xNets = netlist.xNets();
        xSlots_.assign(xNets.size(), -1);
        for (std::size_t bit = 0; bit < xNets.size(); ++bit) {
            if (xNets[bit] >= 0) {
                const int b = static_cast<int>(bit);
                xSlots_[bit] = newSlot(b < kLaneBits                ? Layout::kStep
                                       : b < kLaneBits + middleBits ? Layout::kMiddle
                                                                    : Layout::kOuter);
                netSlot[xNets[bit]] = xSlots_[bit];
            }
        }
        for (int i : netlist.evaluationOrder) {
            const auto& nets = netlist.pinNet[i];
            if (nets.back() < 0) {
                continue;
            }
            std::vector<int> in;
            for (std::size_t pin = 0; pin + 1 < nets.size(); ++pin) {
                in.push_back(netSlot[nets[pin]]);
            }
            netSlot[nets.back()] = compile(netlist.kind(i), in, netlist.lutInit[i]);
        }
        for (int net : netlist.yNets()) {
            ySlots_.push_back(asStepInput(netSlot[net]));
        }
    }

    int slotCount() const { return static_cast<int>(layout_.size()); }
    const std::vector<int>& xSlots() const { return xSlots_; }
    const std::vector<int>& ySlots() const { return ySlots_; }
    // Per layout, the operations that compute its words.
    const std::vector<Operation>& operations(Layout layout) const {
        return lists_[static_cast<int>(layout)];
    }
    // Middle words that step operations read, and the step word of each.
    const std::vector<std::pair<int, int>>& broadcasts() const { return broadcasts_; }

  private:
    int newSlot(Layout layout) {
        layout_.push_back(layout);
        return slotCount() - 1;
    }

    // A slot as a step operation reads it: a middle word through its broadcast.
    int asStepInput(int slot) {
        if (slot < 0 || layout_[slot] != Layout::kMiddle) {
            return slot;
        }
        auto [at, added] = broadcastOf_.try_emplace(slot, -1);
        if (added) {
            at->second = newSlot(Layout::kStep);
            broadcasts_.push_back({slot, at->second});
        }
        return at->second;
    }

    // The slot of a result computed from `in` by a new operation.
    int emit(OpKind kind, std::array<int, 3> in, std::uint16_t table, int width = 1) {
        Layout layout = Layout::kOuter;
        for (int slot : in) {
            layout = slot >= 0 ? std::max(layout, layout_[slot]) : layout;
        }
        if (layout == Layout::kStep) {
            for (int& slot : in) {
                slot = asStepInput(slot);
            }
        }
        const int out = newSlot(layout);
        for (int k = 1; k < width; ++k) {
            newSlot(layout);
        }
        lists_[static_cast<int>(layout)].push_back({kind, out, in, table});
        return out;
    }

    int pairTable(int a, int b) {
        auto [at, added] = pairTables_.try_emplace({a, b}, -1);
        if (added) {
            at->second = emit(OpKind::kPairTable, {a, b, -1}, 0, 16);
        }
        return at->second;
    }

    int compile(CellKind kind, const std::vector<int>& in, std::uint16_t init) {
        switch (kind) {
            case CellKind::kGnd:
                return kZeroSlot;
            case CellKind::kVcc:
                return kOneSlot;
            case CellKind::kDff:  // transparent
                return in[0];
            case CellKind::kLut4:
                return compileLut(reduce({in, init}));
            case CellKind::kCarryMux:  // S DI CI
                if (in[0] == kZeroSlot || in[0] == kOneSlot || in[1] == in[2]) {
                    return in[0] == kOneSlot ? in[2] : in[1];
                }
                return emit(OpKind::kMux, {in[0], in[1], in[2]}, 0);
            case CellKind::kCarryXor:
                return compileLut(reduce({in, 0x6}));
        }
        return kZeroSlot;
    }

    int compileLut(Function f) {
        auto& in = f.inputs;
        Layout layout = Layout::kOuter;
        for (int slot : in) {
            layout = std::max(layout, layout_[slot]);
        }
        if (layout == Layout::kStep) {  // so that its pair table is a step table
            for (int& slot : in) {
                slot = asStepInput(slot);
            }
        }
        switch (in.size()) {
            case 0:
                return f.table & 1u ? kOneSlot : kZeroSlot;
            case 1:
                return f.table == 0x2 ? in[0] : emit(OpKind::kNot, {in[0], -1, -1}, 0);
            case 2:
                if (auto at = pairTables_.find({in[0], in[1]}); at != pairTables_.end()) {
                    return at->second + static_cast<int>(f.table);
                }
                return f.table == 0x6 ? emit(OpKind::kXor, {in[0], in[1], -1}, 0)
                                      : emit(OpKind::kLut2, {in[0], in[1], -1},
                                             static_cast<std::uint16_t>(f.table));
            case 3:
                return emit(OpKind::kLut3, {pairTable(in[0], in[1]), in[2], -1},
                            static_cast<std::uint16_t>(f.table));
            default:
                return emit(OpKind::kLut4, {pairTable(in[0], in[1]), in[2], in[3]},
                            static_cast<std::uint16_t>(f.table));
        }
    }

    std::vector<Layout> layout_;  // per slot
    std::vector<int> xSlots_;
    std::vector<int> ySlots_;
    std::array<std::vector<Operation>, 3> lists_;
    std::map<std::pair<int, int>, int> pairTables_;
    std::map<int, int> broadcastOf_;
    std::vector<std::pair<int, int>> broadcasts_;
};

inline Word select(const Word& s, const Word& one, const Word& zero) {
    Word out;
    for (int p = 0; p < kParts; ++p) {
        out[p] = zero[p] ^ (s[p] & (zero[p] ^ one[p]));
    }
    return out;
}

void run(const std::vector<Operation>& operations, Word* v) {
    for (const Operation& op : operations) {
        Word& out = v[op.out];
        switch (op.kind) {
            case OpKind::kNot:
                for (int p = 0; p < kParts; ++p) {
                    out[p] = ~v[op.in[0]][p];
                }
                break;
            case OpKind::kXor:
                for (int p = 0; p < kParts; ++p) {
                    out[p] = v[op.in[0]][p] ^ v[op.in[1]][p];
                }
                break;
            case OpKind::kLut2: {
                const Word& a = v[op.in[0]];
                const Word& b = v[op.in[1]];
                Word result{};
                for (unsigned entry = 0; entry < 4; ++entry) {
                    if ((op.table >> entry) & 1u) {
                        for (int p = 0; p < kParts; ++p) {
                            result[p] |= (entry & 1u ? a[p] : ~a[p]) & (entry & 2u ? b[p] : ~b[p]);
                        }
                    }
                }
                out = result;
                break;
            }
            case OpKind::kPairTable: {
                const Word a = v[op.in[0]];
                const Word b = v[op.in[1]];
                Word* table = &out;
                Word minterm[4];
                for (int p = 0; p < kParts; ++p) {
                    minterm[0][p] = ~a[p] & ~b[p];
                    minterm[1][p] = a[p] & ~b[p];
                    minterm[2][p] = ~a[p] & b[p];
                    minterm[3][p] = a[p] & b[p];
                    table[0][p] = 0;
                }
                for (unsigned q = 1; q < 16; ++q) {
                    const Word& rest = table[q & (q - 1)];
                    const Word& added = minterm[std::countr_zero(q)];
                    for (int p = 0; p < kParts; ++p) {
                        table[q][p] = rest[p] | added[p];
                    }
                }
                break;
            }
            case OpKind::kLut3: {
                const Word* table = &v[op.in[0]];
                out = select(v[op.in[1]], table[(op.table >> 4) & 15], table[op.table & 15]);
                break;
            }
            case OpKind::kLut4: {
                const Word* table = &v[op.in[0]];
                const Word& c = v[op.in[1]];
                const Word low = select(c, table[(op.table >> 4) & 15], table[op.table & 15]);
                const Word high =
                    select(c, table[(op.table >> 12) & 15], table[(op.table >> 8) & 15]);
                out = select(v[op.in[2]], high, low);
                break;
            }
            case OpKind::kMux:  // S DI CI
                out = select(v[op.in[0]], v[op.in[2]], v[op.in[1]]);
                break;
        }
    }
}

Word filled(bool one) {
    Word word;
    word.fill(one ? ~0ULL : 0);
    return word;
}

// The bit `bit` of the lane numbers 0 ... 255.
Word lanePattern(int bit) {
    static const std::uint64_t kWithinPart[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                                 0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                                 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
    Word word;
    for (int p = 0; p < kParts; ++p) {
        word[p] = bit < 6 ? kWithinPart[bit] : ((p >> (bit - 6)) & 1 ? ~0ULL : 0);
    }
    return word;
}

// One thread's share: the items it takes, compared lane by lane with the products.
class Worker {
  public:
    struct Setting {
        const Program* program;
        int operandSize;
        int outputWidth;
        int middleBits;
        long long coefficient;
        bool signedInput;
        std::vector<Word> laneProducts;  // bit j of x * K for x = the lane numbers
        Word validLanes;
    };

    explicit Worker(const Setting& setting)
        : s_(setting), values_(static_cast<std::size_t>(setting.program->slotCount())) {
        values_[kZeroSlot] = filled(false);
        values_[kOneSlot] = filled(true);
        const auto& xSlots = s_.program->xSlots();
        for (int bit = 0; bit < std::min(kLaneBits + s_.middleBits, s_.operandSize); ++bit) {
            if (xSlots[bit] >= 0) {
                values_[xSlots[bit]] = lanePattern(bit % kLaneBits);
            }
        }
    }

    // The x whose bits above the lane and middle ones are the item's number.
    void runItem(std::uint64_t item) {
        const int stepShift = std::min(kLaneBits, s_.operandSize);
        const int outerShift = stepShift + s_.middleBits;
        const std::uint64_t outerBase = item << outerShift;
        const auto& xSlots = s_.program->xSlots();
        for (int bit = outerShift; bit < s_.operandSize; ++bit) {
            if (xSlots[bit] >= 0) {
                values_[xSlots[bit]] = filled((outerBase >> bit) & 1);
            }
        }
        run(s_.program->operations(Layout::kOuter), values_.data());
        run(s_.program->operations(Layout::kMiddle), values_.data());
        for (std::uint64_t step = 0; step < (1ULL << s_.middleBits); ++step) {
            for (const auto& [middle, broadcast] : s_.program->broadcasts()) {
                values_[broadcast] = filled((values_[middle][step / 64] >> (step % 64)) & 1);
            }
            run(s_.program->operations(Layout::kStep), values_.data());
            compare(outerBase | step << stepShift);
        }
    }

    const InputComparison& result() const { return result_; }

  private:
    // y against base * K + the lane products, added bit-serially across the lanes.
    void compare(std::uint64_t base) {
        const std::uint64_t baseProduct = lowBits(
            inputValueOf(base, s_.operandSize, s_.signedInput) * s_.coefficient, s_.outputWidth);
        const auto& ySlots = s_.program->ySlots();
        Word carry{};
        Word differ{};
        for (int bit = 0; bit < s_.outputWidth; ++bit) {
            const Word& lane = s_.laneProducts[bit];
            const std::uint64_t addend = (baseProduct >> bit) & 1 ? ~0ULL : 0;
            const Word& y = values_[ySlots[bit]];
            for (int p = 0; p < kParts; ++p) {
                const std::uint64_t wanted = lane[p] ^ addend ^ carry[p];
                carry[p] = (lane[p] & carry[p]) | (addend & (lane[p] | carry[p]));
                differ[p] |= y[p] ^ wanted;
            }
        }
        std::uint64_t count = 0;
        int firstLane = -1;
        for (int p = 0; p < kParts; ++p) {
            differ[p] &= s_.validLanes[p];
            count += static_cast<std::uint64_t>(std::popcount(differ[p]));
            if (firstLane < 0 && differ[p] != 0) {
                firstLane = 64 * p + std::countr_zero(differ[p]);
            }
        }
        if (count == 0) {
            return;
        }
        result_.mismatches += count;
        const std::uint64_t x = base + static_cast<std::uint64_t>(firstLane);
        if (!result_.firstX || x < *result_.firstX) {
            result_.firstX = x;
            result_.firstY = 0;
            for (int bit = 0; bit < s_.outputWidth; ++bit) {
                const std::uint64_t part = values_[ySlots[bit]][firstLane / 64];
                result_.firstY |= ((part >> (firstLane % 64)) & 1) << bit;
            }
            result_.firstWanted = lowBits(
                inputValueOf(x, s_.operandSize, s_.signedInput) * s_.coefficient, s_.outputWidth);
        }
    }

    const Setting& s_;
    std::vector<Word> values_;
    InputComparison result_;
};

// The middle x bits: up to 8, leaving about a thousand items to share among threads.
int middleBitsFor(int operandSize) {
    return std::clamp(operandSize - kLaneBits - 10, 0, std::min(8, kLaneBits));
}

}  // namespace

InputComparison compareEveryInput(const Netlist& netlist, long long coefficient, bool signedInput,
                                  int threads) {
    const int operandSize = netlist.identity.operandSize;
    const int outputWidth = netlist.identity.outputWidth;
    const int middleBits = middleBitsFor(operandSize);
    const Program program(netlist, middleBits);

    Worker::Setting setting{&program,
                            operandSize,
                            outputWidth,
                            middleBits,
                            coefficient,
                            signedInput,
                            std::vector<Word>(outputWidth, Word{}),
                            Word{}};
    const std::uint64_t xMask = (1ULL << operandSize) - 1;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::uint64_t product = lowBits(
            inputValueOf(static_cast<std::uint64_t>(lane) & xMask, operandSize, signedInput) *
                coefficient,
            outputWidth);
        for (int bit = 0; bit < outputWidth; ++bit) {
            setting.laneProducts[bit][lane / 64] |= ((product >> bit) & 1) << (lane % 64);
        }
        if (static_cast<std::uint64_t>(lane) <= xMask) {
            setting.validLanes[lane / 64] |= 1ULL << (lane % 64);
        }
    }

    const std::uint64_t items = 1ULL << std::max(0, operandSize - kLaneBits - middleBits);
    if (threads <= 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    threads = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(threads), items));
    std::atomic<std::uint64_t> next{0};
    std::vector<Worker> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(setting);
    }
    auto work = [&](Worker& worker) {
        for (std::uint64_t item = next++; item < items; item = next++) {
            worker.runItem(item);
        }
    };
    std::vector<std::thread> running;
    for (int t = 1; t < threads; ++t) {
        running.emplace_back(work, std::ref(workers[t]));
    }
    work(workers[0]);
    for (std::thread& thread : running) {
        thread.join();
    }

    InputComparison total;
    total.inputs = 1ULL << operandSize;
    for (const Worker& worker : workers) {
        const InputComparison& part = worker.result();
        total.mismatches += part.mismatches;
        if (part.firstX && (!total.firstX || *part.firstX < *total.firstX)) {
            total.firstX = part.firstX;
            total.firstY = part.firstY;
            total.firstWanted = part.firstWanted;
        }
    }
    return total;
}

}  // namespace coefgen::edncheck
