#include "cli/ReportWriter.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/TerminalOutput.h"
#include "fileio/AppError.h"
#include "fileio/FileWrite.h"
#include "fileio/Paths.h"

namespace velmora::cli {

namespace {

// Large enough that a flood of short matches costs few system calls, small enough to stay in cache.
constexpr size_t kFlushSize = 1 << 20;

// The new output file of the run, which a signal that ends the run removes: the output file keeps
// its former content, and no half-written file is left beside it.
volatile sig_atomic_t g_haveTemporary = 0;
std::string g_temporaryPath;

extern "C" void RemoveTemporaryAndStop(int signalNumber) {
    if (g_haveTemporary != 0) {
        unlink(g_temporaryPath.c_str());
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Every signal whose default action ends the program and that a user, a shell, a limit or a timer
// may send while the report is written.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGALRM,   SIGUSR1,
                                SIGUSR2, SIGPIPE, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF};

// A signal the run was started to ignore (nohup, a background job of a script), or one that another
// part of the process handles, keeps what it has.
void RemoveTemporaryOnStopSignals() {
    for (const int signalNumber : kStopSignals) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            signal(signalNumber, RemoveTemporaryAndStop);
        }
    }
}

// "Cannot write file "<full path>". <reason>", or standard output for no file.
std::string CannotWrite(const std::optional<std::string>& file, int errorNumber) {
    return (file ? "Cannot write file \"" + FullPath(*file) + "\"" : std::string("Cannot write standard output")) +
           ". " + SystemErrorText(errorNumber);
}

}  // namespace

// Opening a FIFO waits for its reader, which Ctrl+C must still end: a target that is no regular file
// gets no new file and no holding back.
ReportWriter::ReportWriter(ReportFormat format, const ReportOptions& options,
                           const std::optional<std::string>& outputFile, std::function<void()> beforeWrite)
    : m_printer(MakeReportPrinter(format, options)),
      m_spill([this](std::string& text) { Spill(text); }),
      m_outputFile(outputFile),
      m_beforeWrite(std::move(beforeWrite)),
      m_escapeForTerminal(!outputFile && isatty(STDOUT_FILENO) == 1) {
    if (outputFile) {
        struct stat info {};
        const bool special = stat(outputFile->c_str(), &info) == 0 && !S_ISREG(info.st_mode);
        sigset_t stopSignals;
        sigset_t previous;
        sigemptyset(&stopSignals);
        if (!special) {
            for (const int signalNumber : kStopSignals) {
                sigaddset(&stopSignals, signalNumber);
            }
        }
        pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
        try {
            m_file.emplace(*outputFile, SpecialTarget::WriteInto);
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        if (!TemporaryPath().empty()) {
            g_temporaryPath = TemporaryPath();
            g_haveTemporary = 1;
            RemoveTemporaryOnStopSignals();
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    m_buffer.reserve(kFlushSize + kFlushSize / 4);
    m_printer->AppendStart(m_buffer);
    // A terminal shares its lines with the progress line, which is taken away before each block.
    if (m_file || (!m_beforeWrite && !m_escapeForTerminal)) {
        try {
            m_behind.emplace([this](std::string_view block) { Write(block); });
        } catch (const std::system_error&) {
            // No thread to spare: the blocks are written by the thread that makes them.
        }
    }
}

ReportWriter::~ReportWriter() {
    m_behind.reset();
    g_haveTemporary = 0;
}

std::vector<FileIdentity> ReportWriter::OwnFiles() const {
    std::vector<FileIdentity> files;
    if (TemporaryPath().empty()) {
        return files;
    }
    FileIdentity written;
    if (m_file->Identity(written.device, written.inode)) {
        files.push_back(written);
    }
    struct stat info {};
    if (stat(m_outputFile->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        files.push_back({info.st_dev, info.st_ino});
    }
    return files;
}

void ReportWriter::AddRow(const ResultRow& row, std::string_view failure) {
    // One file can hold millions of matches: the printer hands the text over after each match, so
    // that the copy of a row never grows beyond one block.
    const size_t rowStart = m_buffer.size();
    const size_t flushesBefore = m_flushes;
    try {
        m_printer->AppendRow(m_buffer, row, failure, m_spill);
    } catch (const std::bad_alloc&) {
        // Only whole rows stay, so that what KeepFinishedRows writes ends where a row ends; of a row
        // whose head already went out, nothing more is written.
        m_buffer.resize(m_flushes == flushesBefore ? std::min(rowStart, m_buffer.size()) : 0);
        throw;
    }
    FlushWhenFull();
}

void ReportWriter::AddText(std::string_view text) {
    m_buffer += text;
    FlushWhenFull();
}

void ReportWriter::Spill(std::string& text) {
    if (&text == &m_buffer) {
        FlushWhenFull();
        return;
    }
    // A part of a row made apart from the buffer follows the buffer out, handed over as it is.
    if (!m_buffer.empty()) {
        Flush();
    }
    HandOut(text);
}

void ReportWriter::FlushWhenFull() {
    if (m_buffer.size() >= kFlushSize) {
        Flush();
    }
}

void ReportWriter::Flush() {
    HandOut(m_buffer);
}

void ReportWriter::HandOut(std::string& text) {
    if (m_behind) {
        m_behind->Hand(text);
    } else {
        Write(text);
        text.clear();
    }
    ++m_flushes;
}

void ReportWriter::WaitForWrites() {
    if (m_behind) {
        m_behind->Wait();
    }
}

void ReportWriter::KeepFinishedRows() noexcept {
    if (!TemporaryPath().empty()) {
        return;
    }
    try {
        Flush();
        WaitForWrites();
    } catch (const std::exception&) {
        // Standard output refuses bytes as well: the message about memory is the one to give.
    }
}

void ReportWriter::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    try {
        if (m_file) {
            m_file->Write(bytes);
            return;
        }
        if (m_beforeWrite) {
            m_beforeWrite();
        }
        WriteAllBytes(STDOUT_FILENO, m_escapeForTerminal ? EscapeForTerminal(bytes) : bytes);
    } catch (const WriteError& error) {
        throw AppError(CannotWrite(m_outputFile, error.ErrorNumber()));
    }
}

void ReportWriter::Finish() {
    m_printer->AppendEnd(m_buffer, m_spill);
    Flush();
    WaitForWrites();
    if (m_file) {
        try {
            m_file->Commit();
        } catch (const WriteError& error) {
            throw AppError(CannotWrite(m_outputFile, error.ErrorNumber()));
        }
        g_haveTemporary = 0;
    }
}

}  // namespace velmora::cli
