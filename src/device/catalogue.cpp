/*
 * Builds a template's name and its file name by plain concatenation, without checking that such a
 * template exists.
 */
#include "device/catalogue.h"

namespace coefgen::device {

std::string templateName(int operandSize, bool pipelined) {
    return "KCM" + std::to_string(operandSize) + (pipelined ? "R" : "C");
}

std::string templateFileName(std::string_view templateName) {
    return std::string(templateName) + std::string(kTemplateExtension);
}

}  // namespace coefgen::device
