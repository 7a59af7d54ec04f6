#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "driver/error_trap.h"
#include "options/exit_status.h"

#include "console/console.h"
#include "console/terminal.h"
#include "runtime/file_layer.h"
#include "runtime/interrupt.h"
#include "runtime/messages.h"

#ifndef COEFGEN_MAINTAINER_EMAIL
#define COEFGEN_MAINTAINER_EMAIL "maintainer@coefgen.invalid"
#endif

namespace coefgen {

namespace {

constexpr std::string_view maintainerEmail = COEFGEN_MAINTAINER_EMAIL;

// Set once the trap's own work has begun: a failure from then on is not trapped again.
bool trapRunning = false;
int exitStatus = kExitNormal;

// " in module COEFGEN at " and the raising source file's base name and line.
std::string locationText(const RunError& failure) {
    std::string_view file = failure.where().file_name();
    std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    return " in module COEFGEN at " + std::string(file) + ":" +
           std::to_string(failure.where().line());
}

// Line end, then the key wait of an interactive console.
void waitForKeyOnConsole() {
    if (!consoleIsInteractive()) {
        return;
    }
    writeConsoleUnchecked("\r\nHit any key to return to system");
    waitForKeyPress();
    writeConsoleUnchecked("\r\n");
}

// A failure while the trap itself runs is not trapped again.
[[noreturn]] void defaultErrorReport(const RunError& failure) {
    restoreTerminal();
    std::string report = "\r\n";
    report += standardMessage(failure.number());
    report += locationText(failure);
    report += "\r\n";
    writeConsoleUnchecked(report);
    closeRemainingFiles();
    waitForKeyOnConsole();
    endProcess(kExitFailure);
}

void printMissingTemplateReport(std::string_view templateFileName) {
    printLine();
    printLine("ERROR - Could not locate data file called '" + std::string(templateFileName) + "'.");
    printLine("        Please check that the KCM files are avaialble to COEFGEN.");
    printLine();
}

void printUnexpectedErrorReport(ErrorNumber number) {
    printLine();
    printText("err number = ");
    printNumber(number, true);
    printLine("I did not expect this to happen!");
    printLine("Please could you tell me what you did to make this happen stating");
    printLine("the version number of COEFGEN. Send your details to:-");
    printLine();
    printLine("    Tobin Wrey");
    printLine("    Quillon Ltd");
    printLine();
    printText("email: ");
    printLine(maintainerEmail);
}

}  // namespace

void endProcess(int status) {
    restoreTerminal();
    std::exit(status);
}

void closeRemainingFiles(const std::function<void(const RunError&)>& onFailure) {
    std::size_t before = files::openFileCount() + 1;
    while (files::openFileCount() > 0 && files::openFileCount() < before) {
        before = files::openFileCount();
        try {
            files::closeAllFiles();
        } catch (const RunError& failure) {
            if (onFailure) {
                onFailure(failure);
            }
        } catch (const BreakRequest&) {
        }
    }
}

ErrorNumber errorNumberOf(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr) {
        return err::kOutOfStringSpace;
    }
    return err::kIllegalFunctionCall;
}

void installErrorTrap() {
    installConsoleSignalHandlers();
}

void handleRunError(const RunError& failure, std::string_view templateFileName) {
    if (trapRunning) {
        defaultErrorReport(failure);
    }
    trapRunning = true;
    exitStatus = kExitFailure;
    try {
        if (failure.number() == err::kFileNotFound) {
            printMissingTemplateReport(templateFileName);
        } else {
            printUnexpectedErrorReport(failure.number());
        }
    } catch (const RunError& second) {
        defaultErrorReport(second);
    } catch (const BreakRequest&) {
        endAfterBreak();
    }
    endRun();
}

void endRun() {
    trapRunning = true;
    try {
        files::closeAllFiles();
        // A failed close leaves the rest open; the default report closes them.
    } catch (const RunError& failure) {
        defaultErrorReport(failure);
    } catch (const BreakRequest&) {
        endAfterBreak();
    }
    endProcess(exitStatus);
}

void endAfterBreak() {
    trapRunning = true;
    restoreTerminal();
    writeConsoleUnchecked("*Break*\r\n");
    closeRemainingFiles();
    waitForKeyOnConsole();
    endProcess(kExitBreak);
}

}  // namespace coefgen
