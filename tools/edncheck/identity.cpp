#include "edncheck/identity.h"

#include "device/catalogue.h"
#include "options/counted.h"

namespace coefgen::edncheck {

bool Identity::isTemplate() const {
    return lowestBit == 0 && !generated &&
           device::hasTemplate(operandSize, outputWidth - operandSize, pipelined);
}

std::string Identity::templateName() const {
    return device::templateName(operandSize, pipelined);
}

int Identity::templateStageCount() const {
    return isTemplate() && pipelined ? device::stageCount(operandSize) : 0;
}

int Identity::coefficientBits() const {
    return isTemplate() ? operandSize : kWidestCoefficient;
}

std::string Identity::describe(int stages) const {
    std::string style = pipelined ? "pipelined" : "combinatorial";
    if (pipelined && stages >= 0) {
        style += ", " + options::counted(stages, "stage");
    }
    if (isTemplate()) {
        return "template " + templateName() + " (" + std::to_string(operandSize) + "-bit x, " +
               style + ")";
    }
    return "generated multiplier (" + std::to_string(operandSize) + "-bit x, " +
           std::to_string(outputWidth) + "-bit y" +
           (lowestBit > 0 ? " from product bit " + std::to_string(lowestBit) : "") + ", " + style +
           ")";
}

}  // namespace coefgen::edncheck
