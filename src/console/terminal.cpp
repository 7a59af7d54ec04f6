#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "console/line_editor.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace coefgen {

namespace {

// Shared with the signal handlers: the settings to put back and whether they are off.
termios savedSettings{};
volatile std::sig_atomic_t rawModeActive = 0;

void putBackSettings() noexcept {
    if (rawModeActive != 0) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedSettings);
        rawModeActive = 0;
    }
}

void enterRawMode() {
    if (rawModeActive != 0) {
        return;
    }
    // Taken afresh each time: whatever the terminal had just before this entry comes back.
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    termios raw = savedSettings;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rawModeActive = 1;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
        rawModeActive = 0;
    }
}

extern "C" void onBreakSignal(int signalNumber) {
    noteBreakRequest(signalNumber);
}

// A stop asked for while raw mode is on: acted on where the program waits for a key, so
// that the terminal is put back first and raw mode taken again after it continues.
volatile std::sig_atomic_t stopRequested = 0;
// SIGTSTP was ignored when the program started (as in a shell without job control).
bool stopIgnored = false;

extern "C" void onStopSignal(int) {
    stopRequested = 1;
}

void catchStops(bool catching) {
    if (stopIgnored) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = catching ? onStopSignal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
}

// Stops the program with the terminal as it found it; back in raw mode once continued.
void stopNow() {
    stopRequested = 0;
    bool wasRaw = rawModeActive != 0;
    putBackSettings();
    catchStops(false);
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
    raise(SIGTSTP);  // returns once the program is continued
    catchStops(true);
    if (wasRaw) {
        enterRawMode();
    }
}

extern "C" void onEndingSignal(int signalNumber) {
    putBackSettings();
    // SA_RESETHAND made the default action current; it takes effect on return.
    raise(signalNumber);
}

enum class ReadResult { kByte, kTimeout, kEnd, kStopped };

// One byte of standard input, waiting at most timeoutMs (negative: for ever). A break
// noted before or during the wait throws BreakRequest; a stop asked for returns
// kStopped. SIGINT and SIGTSTP are held back outside the wait, so neither can slip in
// between the check and the wait.
ReadResult readInputByte(unsigned char& byte, int timeoutMs) {
    sigset_t heldBack;
    sigset_t previous;
    sigemptyset(&heldBack);
    sigaddset(&heldBack, SIGINT);
    sigaddset(&heldBack, SIGTSTP);
    sigprocmask(SIG_BLOCK, &heldBack, &previous);
    struct MaskRestore {
        sigset_t* mask;
        ~MaskRestore() { sigprocmask(SIG_SETMASK, mask, nullptr); }
    } restore{&previous};
    sigset_t waitMask = previous;
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTSTP);
    for (;;) {
        throwIfBreakRequested();
        if (stopRequested != 0) {
            return ReadResult::kStopped;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1'000'000L};
        int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &limit, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::kEnd;
        }
        if (ready == 0) {
            return ReadResult::kTimeout;
        }
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            return ReadResult::kByte;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        return ReadResult::kEnd;
    }
}

int terminalWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Draws the entry after the prompt. Positions count from column 0 of the prompt's row,
// so an entry that wraps over several rows is redrawn correctly.
class EntryView {
  public:
    explicit EntryView(int startColumn)
        : width_(terminalWidth()), start_(startColumn % width_), at_(start_) {
        if (startColumn > 0 && start_ == 0) {
            terminal::writeOut("\r\n");  // the prompt filled its row: the entry starts below
        }
    }

    void show(const std::string& text, std::size_t cursor) {
        std::string out;
        moveTo(out, start_);
        out += text;
        at_ = start_ + static_cast<int>(text.size());
        if (endsAtRightEdge(text)) {
            out += "\r\n";  // leave the terminal's pending wrap for a real new row
        }
        out += "\x1b[J";
        moveTo(out, start_ + static_cast<int>(cursor));
        terminal::writeOut(out);
    }

    // The cursor after the entry, then at the start of the next line. An entry that ends
    // at the right edge has had the cursor taken to the next row by show() already.
    void endLine(const std::string& text) {
        show(text, text.size());
        if (!endsAtRightEdge(text)) {
            terminal::writeOut("\r\n");
        }
    }

  private:
    bool endsAtRightEdge(const std::string& text) const {
        return !text.empty() && (start_ + static_cast<int>(text.size())) % width_ == 0;
    }

    void moveTo(std::string& out, int target) {
        int rows = target / width_ - at_ / width_;
        if (rows < 0) {
            out += "\x1b[" + std::to_string(-rows) + "A";
        } else if (rows > 0) {
            out += "\x1b[" + std::to_string(rows) + "B";
        }
        out += '\r';
        if (target % width_ > 0) {
            out += "\x1b[" + std::to_string(target % width_) + "C";
        }
        at_ = target;
    }

    int width_;
    int start_;
    int at_;
};

// A signal that the program was started with ignored (a background job, nohup) stays
// ignored.
void handleUnlessIgnored(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    sigemptyset(&wanted.sa_mask);
    wanted.sa_flags = flags;
    sigaction(signalNumber, &wanted, nullptr);
}

}  // namespace

bool consoleIsInteractive() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

void installConsoleSignalHandlers(EndingSignals ending) {
    // No SA_RESTART for a break: a waiting read must come back.
    handleUnlessIgnored(SIGINT, onBreakSignal, 0);
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        if (ending == EndingSignals::kBreakOffTheRun) {
            handleUnlessIgnored(signalNumber, onBreakSignal, 0);
        } else {
            handleUnlessIgnored(signalNumber, onEndingSignal, SA_RESETHAND);
        }
    }
    handleUnlessIgnored(SIGQUIT, onEndingSignal, SA_RESETHAND);
    struct sigaction stop {};
    stopIgnored = sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler == SIG_IGN;

    // A closed output pipe, or a file grown to the size limit, is reported as an error
    // instead of killing the run.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);

    static std::terminate_handler previous = std::set_terminate([] {
        putBackSettings();
        if (previous != nullptr) {
            previous();
        }
        std::abort();
    });
}

void restoreTerminal() {
    putBackSettings();
}

void waitForKeyPress() {
    if (!consoleIsInteractive()) {
        return;
    }
    terminal::RawModeScope raw;
    usleep(100'000);
    tcflush(STDIN_FILENO, TCIFLUSH);
    // The Ctrl+C that broke off the run is no key press of this wait.
    clearBreakRequest();
    unsigned char byte = 0;
    try {
        while (readInputByte(byte, -1) == ReadResult::kStopped) {
            stopNow();
        }
    } catch (const BreakRequest&) {
        // a Ctrl+C from outside counts as the key press
    }
    // The rest of a key's escape sequence must not reach whatever runs next.
    usleep(30'000);
    tcflush(STDIN_FILENO, TCIFLUSH);
}

namespace terminal {

bool writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

RawModeScope::RawModeScope() {
    enterRawMode();
    catchStops(true);
}
RawModeScope::~RawModeScope() {
    putBackSettings();
    if (stopRequested != 0) {
        stopNow();  // asked for after the last wait for a key
    }
    catchStops(false);
}

std::string editEntry(std::string_view lineSoFar) {
    LineEditor editor;
    KeyDecoder decoder;
    std::optional<EntryView> view(std::in_place, static_cast<int>(lineSoFar.size()));
    auto placeCursorAfterEntry = [&] { view->show(editor.text(), editor.text().size()); };
    try {
        for (;;) {
            unsigned char byte = 0;
            ReadResult result = readInputByte(byte, decoder.midSequence() ? 50 : -1);
            if (result == ReadResult::kStopped) {
                // Whatever the shell prints meanwhile starts on a line of its own; once
                // continued, the prompt and the entry come again below it.
                view->endLine(editor.text());
                stopNow();
                writeOut(lineSoFar);
                view.emplace(static_cast<int>(lineSoFar.size()));
                view->show(editor.text(), editor.cursor());
                continue;
            }
            if (result == ReadResult::kEnd) {
                view->endLine(editor.text());
                raiseError(err::kInputPastEnd);
            }
            auto events = result == ReadResult::kByte ? decoder.feed(byte) : decoder.pause();
            bool changed = false;
            for (const KeyEvent& event : events) {
                EditOutcome outcome = editor.apply(event);
                if (editor.beeped()) {
                    writeOut("\a");
                }
                if (outcome == EditOutcome::kEntered) {
                    view->endLine(editor.text());
                    return editor.text();
                }
                if (outcome == EditOutcome::kBroken) {
                    throw BreakRequest{};
                }
                changed = true;
            }
            if (changed) {
                view->show(editor.text(), editor.cursor());
            }
        }
    } catch (const BreakRequest&) {
        placeCursorAfterEntry();
        throw;
    }
}

std::string StreamEntryReader::read() {
    std::string entry;
    for (;;) {
        unsigned char byte = 0;
        if (readInputByte(byte, -1) != ReadResult::kByte) {
            raiseError(err::kInputPastEnd);
        }
        bool afterCarriageReturn = skipLineFeedNext_;
        skipLineFeedNext_ = false;
        if (byte == '\n' && afterCarriageReturn) {
            continue;
        }
        if (byte == '\r') {
            skipLineFeedNext_ = true;
            return entry;
        }
        if (byte == '\n') {
            return entry;
        }
        if (entry.size() < kMaxEntryLength) {
            entry.push_back(static_cast<char>(byte));
        }
    }
}

}  // namespace terminal

}  // namespace coefgen
