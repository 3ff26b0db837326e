/*
 * Runs the reader program as a child process for one PDF and passes its output on as a stream of
 * bytes. Start gives the child the PDF as standard input and a pipe as standard output, then takes
 * one mark byte: "T" lets reading go on, "E" comes before a reason. Read fills the caller's buffer
 * through ReadSome, which waits with a time limit and calls Finish when the output ends. Finish
 * waits for the child's own end, while Stop kills it; both leave m_reader at -1 and m_ended set.
 */
#include "core/PdfText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/ArchiveLevel.h"
#include "core/DocumentLibrary.h"

extern char** environ;

namespace velmora {

namespace {

constexpr const char* kReaderName = "velmora-pdf-reader";
// A page that gives nothing for this long has made the library loop; real pages take under a second.
constexpr int kMostPageMilliseconds = 60 * 1000;

// The bytes in an anonymous memory file, which the reader program can seek in as in a file.
FileDescriptor MemoryFileOf(const std::string& bytes, const std::string& name) {
    FileDescriptor file(memfd_create("pdf", MFD_CLOEXEC));
    size_t done = 0;
    while (file.IsOpen() && done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t written = write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (!file.IsOpen() || done < bytes.size()) {
        throw CannotRead(name, std::string("It cannot be handed to the PDF reader: ") + SystemErrorText(errno));
    }
    return file;
}

}  // namespace

PdfTextSource::PdfTextSource(int descriptor, std::string name, uint64_t mostBytes)
    : m_name(std::move(name)), m_mostBytes(mostBytes) {
    Start(descriptor);
}

PdfTextSource::PdfTextSource(const std::string& bytes, std::string name, uint64_t mostBytes)
    : m_name(std::move(name)), m_mostBytes(mostBytes) {
    // Can be closed on return: the child has its own descriptor by then, and the memory file lives
    // until the last one is closed.
    const FileDescriptor file = MemoryFileOf(bytes, m_name);
    Start(file.Get());
}

PdfTextSource::~PdfTextSource() {
    Stop();
}

void PdfTextSource::Start(int descriptor) {
    int pipe[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a write end held by
    // one of them would hide the end of the output.
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        throw CannotRead(m_name, std::string("The PDF reader cannot be started: ") + SystemErrorText(errno));
    }
    m_output = FileDescriptor(pipe[0]);
    FileDescriptor input(pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the reader
    // program.
    posix_spawn_file_actions_adddup2(&actions, descriptor, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input.Get(), STDOUT_FILENO);
    // What the library says about a damaged file is no concern of the user's terminal.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns its error instead of setting errno. The message gives the error of the
    // last place tried, or this one when there are no places.
    int failure = ENOENT;
    for (const std::string& place : HelperPlaces(kReaderName)) {
        char* const arguments[] = {const_cast<char*>(place.c_str()), nullptr};
        failure = posix_spawn(&m_reader, place.c_str(), &actions, nullptr, arguments, environ);
        if (failure == 0) {
            break;
        }
        // A failed posix_spawn may leave the pid unspecified, and the test below and Stop go by
        // its sign.
        m_reader = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    input.Close();  // the program's end of the pipe alone stays open, so that its end is seen
    if (m_reader < 0) {
        throw CannotRead(m_name, std::string("The PDF reader cannot be started: ") + SystemErrorText(failure));
    }
    // The first byte tells whether the file opened.
    char mark = 0;
    if (ReadSome(&mark, 1) == 1 && mark == 'T') {
        return;
    }
    std::string reason;
    char block[512];
    // Stops at the first block that brings the reason to 4096 bytes or more, so it holds at most
    // 4095 + 512.
    for (size_t got; reason.size() < 4096 && (got = ReadSome(block, sizeof block)) > 0;) {
        reason.append(block, got);
    }
    // The destructor does not run when a constructor throws, so a child still running must be
    // ended here.
    Stop();
    throw CannotRead(m_name, mark == 'E' && !reason.empty() ? reason : "It is damaged");
}

size_t PdfTextSource::ReadSome(char* buffer, size_t size) {
    pollfd ready{m_output.Get(), POLLIN, 0};
    for (;;) {
        // The limit is on silence, not on the whole file: each wait starts anew, so a long file
        // that keeps giving text is not stopped. The wait also ends when the child closes its end,
        // and read then gives 0.
        const int polled = poll(&ready, 1, kMostPageMilliseconds);
        if (polled == 0) {
            Stop();
            throw CannotRead(m_name, "It made the PDF reader give nothing for " +
                                         std::to_string(kMostPageMilliseconds / 1000) + " seconds; it was stopped");
        }
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        const ssize_t got = read(m_output.Get(), buffer, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got > 0) {
            return static_cast<size_t>(got);
        }
        Finish();
        return 0;
    }
}

size_t PdfTextSource::Read(char* buffer, size_t size) {
    size_t done = 0;
    // Goes on until the buffer is full, so a count below size means that the output has ended.
    while (done < size && !m_ended) {
        const size_t got = ReadSome(buffer + done, size - done);
        m_given += got;
        // Counted over all calls; exactly m_mostBytes still passes. The mark byte is not counted,
        // as Start reads it through ReadSome.
        if (m_given > m_mostBytes) {
            Stop();
            throw ContainerLimitError(m_name, "Its text is longer than " + std::to_string(m_mostBytes >> 20) +
                                                  " MB, the limit for one file inside a container");
        }
        done += got;
    }
    return done;
}

// The program's output has ended: a failure of the program is the row's.
void PdfTextSource::Finish() {
    // Set before the throw below, so that a later Read gives 0 instead of reading from the closed
    // pipe.
    m_ended = true;
    int status = 0;
    while (m_reader > 0 && waitpid(m_reader, &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the pid may be given to another process, which Stop must not kill.
    m_reader = -1;
    m_output = FileDescriptor();
    if (WIFSIGNALED(status)) {
        throw CannotRead(m_name, "It made the PDF reader fail (signal " + std::to_string(WTERMSIG(status)) + ")");
    }
}

// May be called repeatedly and after Finish, since only a positive m_reader is killed. SIGKILL
// cannot be caught or ignored, so a looping reader ends too, and waitpid then leaves no zombie.
void PdfTextSource::Stop() noexcept {
    if (m_reader > 0) {
        kill(m_reader, SIGKILL);
        while (waitpid(m_reader, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_reader = -1;
    }
    m_output = FileDescriptor();
    m_ended = true;
}

}  // namespace velmora
