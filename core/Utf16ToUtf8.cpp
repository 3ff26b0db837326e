/*
 * Looks at the first two bytes of a source and then either hands its bytes through or converts
 * them with iconv. The constructor settles this once: m_convert stays at -1 for passing through,
 * and Read tests it at each call. When converting, Read copies from m_out and calls Convert
 * whenever that is used up; Convert keeps m_in filled from the inner source and goes on until it
 * has at least one byte to give or the text has ended.
 */
#include "core/Utf16ToUtf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileio/AppError.h"

namespace velmora {

namespace {

// The size of the blocks converted at a time.
constexpr size_t kBlock = size_t{64} << 10;

class Utf16ToUtf8Source final : public ByteSource {
public:
    explicit Utf16ToUtf8Source(ByteSource& inner) : m_inner(inner) {
        m_headSize = m_inner.Read(m_head, sizeof m_head);
        const bool littleEndian = m_headSize == 2 && m_head[0] == '\xFF' && m_head[1] == '\xFE';
        const bool bigEndian = m_headSize == 2 && m_head[0] == '\xFE' && m_head[1] == '\xFF';
        if (littleEndian || bigEndian) {
            m_convert = iconv_open("UTF-8", littleEndian ? "UTF-16LE" : "UTF-16BE");
            if (m_convert == reinterpret_cast<iconv_t>(-1)) {
                throw AppError(
                    FormatCannotRead(m_inner.Name(), "UTF-16 text cannot be converted: " + SystemErrorText(errno)));
            }
            // Forgets the mark, so that it is neither converted nor given out; Convert starts at
            // the byte after it.
            m_headSize = 0;
            m_in.reset(new char[kBlock]);
            m_out.reset(new char[kBlock]);
        }
    }
    ~Utf16ToUtf8Source() override {
        if (m_convert != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_convert);
        }
    }
    Utf16ToUtf8Source(const Utf16ToUtf8Source&) = delete;
    Utf16ToUtf8Source& operator=(const Utf16ToUtf8Source&) = delete;

    size_t Read(char* buffer, size_t size) override {
        if (m_convert == reinterpret_cast<iconv_t>(-1)) {
            // The head was already taken from m_inner, so its bytes must go out before any that
            // are read now.
            const size_t fromHead = std::min(size, m_headSize - m_headTaken);
            std::memcpy(buffer, m_head + m_headTaken, fromHead);
            m_headTaken += fromHead;
            return fromHead + (fromHead < size ? m_inner.Read(buffer + fromHead, size - fromHead) : 0);
        }
        size_t done = 0;
        while (done < size) {
            if (m_outTaken == m_outSize && !Convert()) {
                break;
            }
            const size_t taken = std::min(size - done, m_outSize - m_outTaken);
            std::memcpy(buffer + done, m_out.get() + m_outTaken, taken);
            m_outTaken += taken;
            done += taken;
        }
        return done;
    }
    size_t ExpectedSize() const override { return m_inner.ExpectedSize(); }
    std::string Name() const override { return m_inner.Name(); }

private:
    // Refills the converted bytes. False when the text has ended.
    bool Convert() {
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        m_outSize = m_outTaken = 0;
        while (m_outSize == 0) {
            // A surrogate pair takes four bytes. With fewer left, the rest (three at most) moves
            // to the front and the block is filled up behind it, so that a pair split between two
            // reads is whole when iconv sees it.
            if (!m_innerEnded && m_inSize - m_inTaken < 4) {
                std::memmove(m_in.get(), m_in.get() + m_inTaken, m_inSize - m_inTaken);
                m_inSize -= m_inTaken;
                m_inTaken = 0;
                const size_t wanted = kBlock - m_inSize;
                const size_t got = m_inner.Read(m_in.get() + m_inSize, wanted);
                m_inSize += got;
                // A short read is taken as the end of the text: m_inner must fill the request for
                // as long as it has bytes.
                m_innerEnded = got < wanted;
            }
            if (m_inTaken == m_inSize) {
                return false;
            }
            char* in = m_in.get() + m_inTaken;
            size_t inLeft = m_inSize - m_inTaken;
            char* out = m_out.get();
            size_t outLeft = kBlock - sizeof kReplacement;  // room for one replacement is kept
            const size_t result = iconv(m_convert, &in, &inLeft, &out, &outLeft);
            // Kept at once, before another call can change errno; it means something only when
            // result is -1.
            const int reason = errno;
            m_inTaken = m_inSize - inLeft;
            m_outSize = static_cast<size_t>(out - m_out.get());
            if (result != static_cast<size_t>(-1) || reason == E2BIG) {
                continue;
            }
            const bool unitLeftOver = reason == EINVAL;
            if (unitLeftOver && !m_innerEnded) {
                if (inLeft >= 4) {
                    m_innerEnded = true;  // cannot happen with whole units; stop rather than loop
                }
                continue;
            }
            std::memcpy(m_out.get() + m_outSize, kReplacement, 3);
            m_outSize += 3;
            // At the end of the text all that is left makes one replacement: a high surrogate and
            // an odd byte, three bytes together, become a single U+FFFD. Elsewhere just the bad
            // two-byte unit is passed over, so that an "A" after a lone surrogate still comes out.
            m_inTaken = unitLeftOver ? m_inSize : std::min(m_inSize, m_inTaken + 2);
        }
        return true;
    }

    ByteSource& m_inner;
    char m_head[2] = {};
    size_t m_headSize = 0;
    size_t m_headTaken = 0;
    iconv_t m_convert = reinterpret_cast<iconv_t>(-1);
    std::unique_ptr<char[]> m_in;
    size_t m_inSize = 0;
    size_t m_inTaken = 0;
    bool m_innerEnded = false;
    std::unique_ptr<char[]> m_out;
    size_t m_outSize = 0;
    size_t m_outTaken = 0;
};

}  // namespace

std::unique_ptr<ByteSource> ConvertUtf16ToUtf8(ByteSource& inner) {
    return std::make_unique<Utf16ToUtf8Source>(inner);
}

}  // namespace velmora
