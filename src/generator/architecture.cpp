#include "generator/architecture.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace coefgen::generator {

namespace {

// Content of an adder bit's half-sum LUT: I0 xor I1 (I2 and I3 are tied low).
constexpr std::string_view kHalfSumInit = "6666";

// A two's-complement value on nets: nets[k] weighs 2^(lsb + k), the last net is the sign
// and stands for every bit above it.
struct Bus {
    int lsb = 0;
    std::vector<int> nets;
    int top() const { return lsb + static_cast<int>(nets.size()) - 1; }
    int at(int bit) const {
        if (bit < lsb) {
            throw std::logic_error("bus bit below its least significant bit");
        }
        return nets[std::min<std::size_t>(bit - lsb, nets.size() - 1)];
    }
};

Instance newInstance(std::string name, CellKind cell) {
    Instance instance;
    instance.name = std::move(name);
    instance.cell = cell;
    return instance;
}

int largestPowerOfTwoBelow(int count) {
    int power = 1;
    while (power * 2 < count) {
        power *= 2;
    }
    return power;
}

// The adder tree over digits first..last splits off the largest power-of-two block of low
// digits; its height decides the pipeline depth.
int treeHeight(int first, int last) {
    if (first == last) {
        return 0;
    }
    int split = first + largestPowerOfTwoBelow(last - first + 1);
    return 1 + std::max(treeHeight(first, split - 1), treeHeight(split, last));
}

class Builder {
  public:
    Builder(std::string_view designName, const MultiplierShape& shape,
            const std::optional<TableContents>& contents)
        : contents_(contents) {
        MultiplierNetlist& netlist = result_.netlist;
        netlist.designName = designName;
        netlist.operandSize = shape.inputBits;
        netlist.coefficientBits = shape.coefficientBits;
        netlist.pipelined = shape.pipelined;
        digits_ = (shape.inputBits + kDigitBits - 1) / kDigitBits;
        outputBits_ = shape.inputBits + shape.coefficientBits;
        for (int bit = 0; bit < shape.inputBits; ++bit) {
            netlist.xNets.push_back(newNet("x_" + std::to_string(bit)));
        }
        if (shape.pipelined) {
            netlist.clockNet = newNet("clk");
            // One register stage after the tables and after every level of the tree.
            netlist.stages = treeHeight(0, digits_ - 1) + 1;
        }
        // GND feeds the carry chains and the free inputs of a partial top digit; one
        // table of four bits has neither.
        if (digits_ > 1 || digitWidth(0) < kDigitBits) {
            ground_ = addInstance(newInstance("gnd", CellKind::kGnd));
        }
    }

    Architecture build() {
        Bus product = buildNode(0, digits_ - 1, result_.netlist.stages);
        if (product.lsb != 0 || product.top() != outputBits_ - 1) {
            throw std::logic_error("the adder tree does not deliver every product bit");
        }
        result_.netlist.yNets = product.nets;
        return std::move(result_);
    }

  private:
    int newNet(std::string name) {
        if (!netNames_.insert(name).second) {
            throw std::logic_error("net name used twice: " + name);
        }
        result_.netlist.netNames.push_back(std::move(name));
        return static_cast<int>(result_.netlist.netNames.size()) - 1;
    }

    // Adds the instance with its output on a new net named after it; returns the net.
    int addInstance(Instance instance) {
        std::string_view outputPin = device::primitiveCell(instance.cell).output;
        instance.output = {outputPin, newNet(instance.name + "_" + lowerCase(outputPin))};
        int net = instance.output.net;
        result_.netlist.instances.push_back(std::move(instance));
        return net;
    }

    int lastInstance() const { return static_cast<int>(result_.netlist.instances.size()) - 1; }

    static std::string lowerCase(std::string_view text) {
        std::string lower(text);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lower;
    }

    int addRegister(std::string name, int data) {
        Instance dff = newInstance(std::move(name), CellKind::kDff);
        dff.inputs = inputPins(CellKind::kDff, {data, result_.netlist.clockNet});
        return addInstance(std::move(dff));
    }

    // The bits of x in the digit: kDigitBits, fewer in the top digit when the input width
    // is no multiple of it.
    int digitWidth(int digit) const {
        return std::min(kDigitBits, result_.netlist.operandSize - kDigitBits * digit);
    }

    // The highest bit a sum of digits first..last times the coefficient needs, over both
    // input modes and every coefficient of its width, and never above the product's top
    // bit.
    int topBitOf(int first, int last) const {
        std::int64_t digitsLow = 0;
        std::int64_t digitsHigh = 0;
        for (int digit = first; digit <= last; ++digit) {
            std::int64_t weight = std::int64_t{1} << (kDigitBits * digit);
            // The most significant digit is signed for signed input, unsigned for unsigned
            // (-8..7 and 0..15 for four bits).
            const std::int64_t values = std::int64_t{1} << digitWidth(digit);
            digitsLow += (digit == digits_ - 1 ? -values / 2 : 0) * weight;
            digitsHigh += (values - 1) * weight;
        }
        std::int64_t coefficientLow = -(std::int64_t{1} << (result_.netlist.coefficientBits - 1));
        std::int64_t coefficientHigh = -coefficientLow - 1;
        std::int64_t products[] = {digitsLow * coefficientLow, digitsLow * coefficientHigh,
                                   digitsHigh * coefficientLow, digitsHigh * coefficientHigh};
        std::int64_t low = *std::min_element(std::begin(products), std::end(products));
        std::int64_t high = *std::max_element(std::begin(products), std::end(products));
        const int signBit = std::max(twosComplementBits(low), twosComplementBits(high)) - 1;
        return std::min(signBit, outputBits_ - 1);
    }

    // Digits first..last times the coefficient, registered at `stage` when pipelined.
    Bus buildNode(int first, int last, int stage) {
        if (first == last) {
            return partialProduct(first, stage);
        }
        int split = first + largestPowerOfTwoBelow(last - first + 1);
        Bus low = buildNode(first, split - 1, stage - 1);
        Bus high = buildNode(split, last, stage - 1);
        std::string name = "s" + std::to_string(first + 1) + "_" + std::to_string(last + 1);
        return addBuses(low, high, name, topBitOf(first, last));
    }

    // The digit's x nets, delayed so that its table starts at `stage`; GND on the inputs
    // of a table that the digit leaves free.
    std::vector<int> digitNets(int digit, int stage) {
        std::vector<int> nets(
            result_.netlist.xNets.begin() + kDigitBits * digit,
            result_.netlist.xNets.begin() + kDigitBits * digit + digitWidth(digit));
        for (int delay = 1; delay < stage; ++delay) {
            for (std::size_t bit = 0; bit < nets.size(); ++bit) {
                int xBit = kDigitBits * digit + static_cast<int>(bit);
                nets[bit] = addRegister("x" + std::to_string(xBit) + "_d" + std::to_string(delay),
                                        nets[bit]);
                result_.groups.loose.push_back({lastInstance()});
            }
        }
        nets.resize(kDigitBits, ground_);
        return nets;
    }

    // A table LUT's content: the placeholder of a template, or the word for the coefficient.
    std::string tableInit(int digit, int productBit) const {
        if (!contents_) {
            return placeholderCode(digit + 1, productBit);
        }
        const int width = digitWidth(digit);
        const bool signedDigit = contents_->signedInput && digit == digits_ - 1;
        unsigned word = 0;
        for (int address = 0; address < 16; ++address) {
            // Inputs the digit leaves free are tied low; the word ignores them.
            std::int64_t value = address % (1 << width);
            if (signedDigit && value >= (1 << (width - 1))) {
                value -= 1 << width;
            }
            if (((value * contents_->coefficient) >> productBit) & 1) {
                word |= 1u << address;
            }
        }
        return hexWord(word);
    }

    Bus partialProduct(int digit, int stage) {
        const bool pipelined = result_.netlist.pipelined;
        std::vector<int> inputs = digitNets(digit, stage);
        int tableNumber = digit + 1;
        std::string table = "t" + std::to_string(tableNumber);
        Bus bus;
        bus.lsb = kDigitBits * digit;
        for (int bit = 0; bus.lsb + bit <= topBitOf(digit, digit); ++bit) {
            Instance lut = newInstance(table + "_p" + std::to_string(bit), CellKind::kLut4);
            lut.init = tableInit(digit, bit);
            lut.initIsPlaceholder = !contents_;
            lut.inputs = inputPins(CellKind::kLut4, inputs);
            int net = addInstance(std::move(lut));
            SliceHalf half = {lastInstance()};
            if (pipelined) {
                net = addRegister(table + "_r" + std::to_string(bit), net);
                half.push_back(lastInstance());
            }
            result_.groups.loose.push_back(std::move(half));
            bus.nets.push_back(net);
        }
        return bus;
    }

    // low + high, where high starts above low's least significant bit: low's bits below
    // high pass through, the rest go through one carry chain up to `top`.
    Bus addBuses(const Bus& low, const Bus& high, const std::string& name, int top) {
        const bool pipelined = result_.netlist.pipelined;
        if (high.lsb <= low.lsb) {
            throw std::logic_error("adder operands are not staggered");
        }
        Bus sum;
        sum.lsb = low.lsb;
        for (int bit = low.lsb; bit < high.lsb; ++bit) {
            int net = low.at(bit);
            if (pipelined) {
                net = addRegister(name + "_r" + std::to_string(bit), net);
                result_.groups.loose.push_back({lastInstance()});
            }
            sum.nets.push_back(net);
        }
        std::vector<SliceHalf> chainBits;
        int carry = ground_;
        for (int bit = high.lsb; bit <= top; ++bit) {
            const std::string suffix = std::to_string(bit);
            const int a = low.at(bit);
            const int b = high.at(bit);
            SliceHalf cells;
            Instance halfSum = newInstance(name + "_h" + suffix, CellKind::kLut4);
            halfSum.init = kHalfSumInit;
            halfSum.role = LutRole::kHalfSum;
            halfSum.inputs = inputPins(CellKind::kLut4, {a, b, ground_, ground_});
            int propagate = addInstance(std::move(halfSum));
            cells.push_back(lastInstance());
            Instance sumXor = newInstance(name + "_x" + suffix, CellKind::kCarryXor);
            sumXor.inputs = inputPins(CellKind::kCarryXor, {propagate, carry});
            int net = addInstance(std::move(sumXor));
            cells.push_back(lastInstance());
            // The top bit's carry out would go nowhere.
            if (bit < top) {
                Instance carryMux = newInstance(name + "_c" + suffix, CellKind::kCarryMux);
                carryMux.inputs = inputPins(CellKind::kCarryMux, {propagate, a, carry});
                carry = addInstance(std::move(carryMux));
                cells.push_back(lastInstance());
            }
            if (pipelined) {
                net = addRegister(name + "_r" + suffix, net);
                cells.push_back(lastInstance());
            }
            sum.nets.push_back(net);
            chainBits.push_back(std::move(cells));
        }
        result_.groups.chains.push_back(std::move(chainBits));
        return sum;
    }

    std::optional<TableContents> contents_;
    Architecture result_;
    std::set<std::string> netNames_;
    int digits_ = 0;
    int outputBits_ = 0;
    int ground_ = -1;
};

}  // namespace

Architecture buildArchitecture(std::string_view designName, const MultiplierShape& shape,
                               const std::optional<TableContents>& contents) {
    if (shape.inputBits < kLeastInputBits || shape.inputBits > kMostInputBits) {
        throw std::invalid_argument("no multiplier has an input of " +
                                    std::to_string(shape.inputBits) + " bits");
    }
    if (shape.coefficientBits < 1 || shape.coefficientBits > kMostCoefficientBits) {
        throw std::invalid_argument("no multiplier has a coefficient of " +
                                    std::to_string(shape.coefficientBits) + " bits");
    }
    if (!contents && shape.inputBits % kDigitBits != 0) {
        throw std::invalid_argument("a template's tables are whole digits of x");
    }
    if (contents && twosComplementBits(contents->coefficient) > shape.coefficientBits) {
        throw std::invalid_argument("the coefficient " + std::to_string(contents->coefficient) +
                                    " needs more than " + std::to_string(shape.coefficientBits) +
                                    " bits");
    }
    return Builder(designName, shape, contents).build();
}

}  // namespace coefgen::generator
