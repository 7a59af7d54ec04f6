#include "driver/model_file.h"

#include <cstring>

#include "edncheck/hdl_models.h"
#include "edncheck/netlist.h"
#include "options/named_file.h"
#include "runtime/file_layer.h"

namespace coefgen {

std::string modelFileName(const NetlistOrder& order, CommandLine::Hdl language) {
    constexpr std::string_view kNetlistEnd = ".EDN";
    std::string name = order.outputFileName;
    name.resize(name.size() - kNetlistEnd.size());
    return name + (language == CommandLine::Hdl::kVerilog ? ".v" : ".vhd");
}

void writeModel(const NetlistOrder& order, const OrderNames& names, std::string_view folder,
                CommandLine::Hdl language) {
    const std::string& netlistPath = names.outputPath;
    const options::NamedFile written = options::readNamedFile(netlistPath);
    if (written.error != 0) {
        throw ModelFailure("cannot read back " + netlistPath +
                           " for its model: " + std::strerror(written.error));
    }
    const edncheck::LoadedNetlist loaded =
        edncheck::loadNetlist(written.text, order.request.lowestBitKept());
    if (!loaded.netlist) {
        const std::string why = !loaded.unreadable.empty() ? loaded.unreadable
                                : loaded.failures.empty()  ? "it does not load"
                                                           : loaded.failures.front();
        throw ModelFailure("no model of " + netlistPath + ": " + why);
    }
    const edncheck::HdlModel model =
        language == CommandLine::Hdl::kVerilog
            ? edncheck::verilogModel(*loaded.netlist, netlistPath,
                                     edncheck::VerilogCells::kInFileOfTheirOwn)
            : edncheck::vhdlModel(*loaded.netlist, netlistPath);
    if (!model.failure.empty()) {
        throw ModelFailure("no model of " + netlistPath + ": " + model.failure);
    }
    files::OutputFile& file = files::createOutputFile(modelFileName(order, language), folder);
    file.write(model.text);
    files::close(file);
}

}  // namespace coefgen
