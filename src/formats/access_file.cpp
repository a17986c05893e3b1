#include "access_file.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>
#include <cstring>

extern "C" {
#include <mdbtools.h>
}

namespace tivolan::formats {

namespace {

constexpr int kHeaderSize = 0x100;

QString notAccess()
{
    return QStringLiteral("Ce fichier n'est pas un fichier Access (ni Jet 3, ni Jet 4).");
}

QString damaged()
{
    return QStringLiteral("Ce fichier Access est endommagé ou tronqué : il ne peut pas être lu.");
}

// A table's definition, or null when it cannot be read. libmdb walks the
// table's pages through its usage map without checking it: an empty map
// (a null pointer) or one shorter than its own header is refused here.
MdbTableDef *readTable(MdbCatalogEntry *entry)
{
    MdbTableDef *def = mdb_read_table(entry);
    if (def && (!def->usage_map || def->map_sz < 5)) {
        mdb_free_tabledef(def);
        return nullptr;
    }
    return def;
}

// The file's first page hides part of its header under a fixed RC4 key.
void rc4(QByteArray &data, int from, int length, const unsigned char *key, int keyLength)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < length && from + k < data.size(); ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[from + k] = char(static_cast<unsigned char>(data[from + k]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

// True when the database carries a password (Access asks for it on opening).
bool hasPassword(QByteArray header, AccessKind kind)
{
    static const unsigned char key[] = {0xc7, 0xda, 0x39, 0x6b};
    rc4(header, 0x18, kind == AccessKind::Jet3 ? 126 : 128, key, 4);
    const int length = kind == AccessKind::Jet3 ? 20 : 40;
    unsigned char mask[4] = {0, 0, 0, 0};
    if (kind != AccessKind::Jet3) {
        // Jet 4 masks the password further with the creation date.
        double created = 0;
        std::memcpy(&created, header.constData() + 0x72, sizeof created);
        const qint32 day = std::isfinite(created) && std::fabs(created) < 2e9 ? qint32(std::floor(created)) : 0;
        std::memcpy(mask, &day, 4);
    }
    // Some writers leave the field empty rather than masked: no password either.
    bool masked = false, plain = false;
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(header[0x42 + i]);
        masked = masked || (byte ^ mask[i % 4]) != 0;
        plain = plain || byte != 0;
    }
    return masked && plain;
}

int pageSize(AccessKind kind) { return kind == AccessKind::Jet3 ? 2048 : 4096; }

AccessType typeOf(int libType)
{
    switch (libType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return AccessType::Integer;
    case MDB_DOUBLE:
        return AccessType::Real;
    case MDB_FLOAT:
        return AccessType::Single;
    case MDB_DATETIME:
        return AccessType::Date;
    case MDB_TEXT:
    case MDB_MEMO:
        return AccessType::Text;
    default:
        return AccessType::Other;
    }
}

} // namespace

AccessKind accessKindOfHeader(const QByteArray &bytes)
{
    if (bytes.size() < 0x20 || !bytes.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return AccessKind::NotAccess;
    const QByteArray id = bytes.mid(4, 15);
    if (id != "Standard Jet DB" && id != "Standard ACE DB")
        return AccessKind::NotAccess;
    switch (static_cast<unsigned char>(bytes[0x14])) {
    case 0:
        return AccessKind::Jet3;
    case 1:
        return AccessKind::Jet4;
    default:
        return AccessKind::Newer;
    }
}

AccessKind accessKindOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AccessKind::NotAccess;
    return accessKindOfHeader(file.read(kHeaderSize));
}

QDate jetDay(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    // The whole days, toward zero: the fraction is the time of day on either side.
    const qint64 days = qint64(std::trunc(value));
    const QDate day = QDate(1899, 12, 30).addDays(days);
    if (!day.isValid() || day.year() < 100 || day.year() > 9999)
        return {};
    return day;
}

struct AccessFile::Handle {
    QByteArray bytes;
    MdbHandle *mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

AccessFile::AccessFile(const QString &path) : h_(std::make_unique<Handle>()), name_(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw AccessError(QStringLiteral("Le fichier n'existe pas."));
    if (!info.isFile())
        throw AccessError(QStringLiteral("Ce nom n'est pas celui d'un fichier."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AccessError(QStringLiteral("Le fichier ne peut pas être lu (accès refusé)."));
    h_->bytes = file.readAll();
    if (file.error() != QFile::NoError || h_->bytes.size() != file.size())
        throw AccessError(QStringLiteral("Le fichier ne peut pas être lu (erreur de lecture)."));
    open(h_->bytes.left(kHeaderSize), h_->bytes.size());
}

AccessFile::AccessFile(QByteArray bytes) : h_(std::make_unique<Handle>())
{
    h_->bytes = std::move(bytes);
    open(h_->bytes.left(kHeaderSize), h_->bytes.size());
}

AccessFile::~AccessFile() = default;

void AccessFile::open(const QByteArray &header, qint64 size)
{
    kind_ = accessKindOfHeader(header);
    if (kind_ == AccessKind::NotAccess)
        throw AccessError(size == 0 ? QStringLiteral("Le fichier est vide.") : notAccess());
    // Whole pages, and at least the header, two catalogue pages and one of data.
    const int page = pageSize(kind_);
    if (size < 4 * page || size % page != 0 || header.size() < kHeaderSize)
        throw AccessError(damaged());
    if (hasPassword(header, kind_))
        throw AccessError(QStringLiteral("Ce fichier Access est protégé par un mot de passe."));
    // The catalogue's definition is page 2.
    const char *bytes = h_->bytes.constData();
    if (bytes[2 * page] != 0x02 || bytes[2 * page + 1] != 0x01)
        throw AccessError(damaged());

    h_->mdb = mdb_open_buffer(h_->bytes.data(), size_t(h_->bytes.size()), MDB_NOFLAGS);
    if (!h_->mdb)
        throw AccessError(damaged());
    // The catalogue is itself a table, at page 2: its usage map is checked
    // as every other table's before libmdb walks it.
    MdbCatalogEntry catalogue{};
    catalogue.mdb = h_->mdb;
    catalogue.object_type = MDB_TABLE;
    catalogue.table_pg = 2;
    std::strncpy(catalogue.object_name, "MSysObjects", MDB_MAX_OBJ_NAME);
    MdbTableDef *catalogueDef = readTable(&catalogue);
    if (!catalogueDef)
        throw AccessError(damaged());
    mdb_free_tabledef(catalogueDef);
    if (!mdb_read_catalog(h_->mdb, MDB_TABLE))
        throw AccessError(damaged());
    for (unsigned i = 0; i < h_->mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(h_->mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        MdbTableDef *def = readTable(entry);
        if (!def)
            throw AccessError(damaged());
        AccessTable table;
        table.name = QString::fromUtf8(entry->object_name);
        if (!mdb_read_columns(def)) {
            mdb_free_tabledef(def);
            throw AccessError(damaged());
        }
        for (unsigned c = 0; c < def->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            table.columns << AccessColumn{QString::fromUtf8(col->name), typeOf(col->col_type), col->col_type};
        }
        mdb_free_tabledef(def);
        tables_ << table;
    }
}

qint64 AccessFile::announcedRows(int table) const
{
    MdbHandle *mdb = h_->mdb;
    for (unsigned i = 0; i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || QString::fromUtf8(entry->object_name) != tables_.at(table).name)
            continue;
        MdbTableDef *def = readTable(entry);
        if (!def)
            return 0;
        const qint64 rows = def->num_rows;
        mdb_free_tabledef(def);
        return rows;
    }
    return 0;
}

qint64 AccessFile::readRows(int table, const std::function<bool(const QVariantList &)> &row)
{
    MdbHandle *mdb = h_->mdb;
    MdbCatalogEntry *entry = nullptr;
    for (unsigned i = 0; i < mdb->catalog->len && !entry; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e) && QString::fromUtf8(e->object_name) == tables_.at(table).name)
            entry = e;
    }
    if (!entry)
        throw AccessError(damaged());
    MdbTableDef *def = readTable(entry);
    if (!def)
        throw AccessError(damaged());
    const auto freeDef = qScopeGuard([def] { mdb_free_tabledef(def); });
    if (!mdb_read_columns(def) || def->num_cols != unsigned(tables_.at(table).columns.size()))
        throw AccessError(damaged());

    const int columns = int(def->num_cols);
    const size_t bindSize = mdb->bind_size;
    QList<QByteArray> buffers(columns);
    QList<int> lengths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
        if (typeOf(col->col_type) == AccessType::Text || typeOf(col->col_type) == AccessType::Other) {
            buffers[c] = QByteArray(qsizetype(bindSize) + 1, '\0');
            mdb_bind_column(def, c + 1, buffers[c].data(), &lengths[c]);
        }
    }
    mdb_rewind_table(def);

    // No table of a file holds more rows than the file has bytes: beyond
    // that the reading goes round in circles through damaged pages.
    const qint64 limit = h_->bytes.size();
    const int pg = int(mdb->fmt->pg_size);
    qint64 count = 0;
    QVariantList values(columns);
    while (mdb_fetch_row(def)) {
        if (++count > limit)
            throw AccessError(damaged());
        for (int c = 0; c < columns; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            const AccessType type = typeOf(col->col_type);
            const int start = col->cur_value_start, len = col->cur_value_len;
            const bool inPage = start >= 0 && len >= 0 && start + len <= pg && pg <= MDB_PGSIZE;
            QVariant &v = values[c];
            if (col->col_type == MDB_BOOL) {
                v = QString::fromUtf8(buffers[c].constData(), lengths[c]);
                continue;
            }
            if (len == 0) {
                v = QVariant();
                continue;
            }
            // Only pointed at when inside the page (text is read from its bound buffer).
            const unsigned char *raw = inPage ? mdb->pg_buf + start : nullptr;
            switch (type) {
            case AccessType::Integer: {
                if (!inPage)
                    throw AccessError(damaged());
                if (col->col_type == MDB_BYTE && len >= 1)
                    v = qint64(raw[0]);
                else if (col->col_type == MDB_INT && len >= 2) {
                    qint16 x;
                    std::memcpy(&x, raw, 2);
                    v = qint64(x);
                } else if (len >= 4) {
                    qint32 x;
                    std::memcpy(&x, raw, 4);
                    v = qint64(x);
                } else
                    throw AccessError(damaged());
                break;
            }
            case AccessType::Real:
            case AccessType::Date: {
                if (!inPage || len < 8)
                    throw AccessError(damaged());
                double x;
                std::memcpy(&x, raw, 8);
                if (type == AccessType::Real) {
                    v = x;
                } else {
                    const QDate day = jetDay(x);
                    if (!day.isValid())
                        throw AccessError(QStringLiteral("Table %1, enregistrement %2 : la date %3 n'est pas une date valable.")
                                              .arg(tables_.at(table).name)
                                              .arg(count)
                                              .arg(x));
                    v = day;
                }
                break;
            }
            case AccessType::Single: {
                if (!inPage || len < 4)
                    throw AccessError(damaged());
                float x;
                std::memcpy(&x, raw, 4);
                v = x;
                break;
            }
            case AccessType::Text:
            case AccessType::Other:
                v = QString::fromUtf8(buffers[c].constData(), qstrnlen(buffers[c].constData(), bindSize));
                break;
            }
        }
        if (!row(values))
            break;
    }
    return count;
}

} // namespace tivolan::formats
