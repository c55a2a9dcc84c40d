/*
 * Supplies the SQLite function kvam_order, which turns a text into its GBK bytes so that an ORDER
 * BY over them compares those bytes, while any value that is not text passes through unchanged.
 * displayOrderKey does the conversion with a per-thread iconv converter, falling back to the UTF-8
 * bytes when the converter cannot be opened. registerDisplayOrder binds displayOrder to a
 * connection under that name.
 */
#include "data/DisplayOrder.h"

#include "data/Database.h"

#include <QByteArray>
#include <iconv.h>
#include <sqlite3.h>

namespace kvam {

namespace {

// One converter per thread: a connection is used by one thread at a time.
class GbkConverter {
public:
    GbkConverter() : m_cd(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    GbkConverter(const GbkConverter &) = delete;
    GbkConverter &operator=(const GbkConverter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // A character GBK lacks becomes '?': the order only needs a key.
    QByteArray convert(const char *text, int length)
    {
        // GBK takes at most two bytes for a character that UTF-8 spends at least one on, and '?'
        // takes one, so twice the input fits: "张" is 3 UTF-8 bytes in and 2 GBK bytes out of a
        // 10-byte buffer.
        QByteArray out(length * 2 + 4, Qt::Uninitialized);
        // The converter is reused, so its shift state is reset before each text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(text);
        size_t inLeft = static_cast<size_t>(length);
        char *outPtr = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        while (inLeft > 0) {
            // Success means all the input was consumed.
            if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
                break;
            // With no room left the key ends here, shorter than the text.
            if (outLeft == 0)
                break;
            *outPtr++ = '?';
            --outLeft;
            // iconv stops at the failing sequence: skip its lead byte, then every continuation
            // byte (10xxxxxx), so one whole character becomes one '?'.
            ++in;
            --inLeft;
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
        out.truncate(static_cast<qsizetype>(outPtr - out.data()));
        return out;
    }

private:
    iconv_t m_cd;
};

// NULL, integer, real and blob values come back as they are, so numbers still compare as numbers;
// only a text becomes a blob key, copied by SQLite (SQLITE_TRANSIENT) since key dies on return.
void displayOrder(sqlite3_context *context, int, sqlite3_value **args)
{
    sqlite3_value *value = args[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int length = sqlite3_value_bytes(value);
    const QByteArray key = displayOrderKey(QByteArrayView(text, length));
    sqlite3_result_blob(context, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

} // namespace

QByteArray displayOrderKey(QByteArrayView utf8)
{
    // iconv descriptors keep conversion state, so each thread opens its own on first use and keeps
    // it until the thread ends.
    thread_local GbkConverter gbk;
    if (!gbk.valid())
        return utf8.toByteArray();
    return gbk.convert(utf8.data(), static_cast<int>(utf8.size()));
}

// Fails when the connection has no SQLite handle; registering again on the same connection
// re-binds the same function.
bool registerDisplayOrder(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    return handle
           && sqlite3_create_function_v2(handle, "kvam_order", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         &displayOrder, nullptr, nullptr, nullptr)
                  == SQLITE_OK;
}

} // namespace kvam
