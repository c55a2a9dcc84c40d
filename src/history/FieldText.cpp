#include "history/FieldText.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace kvam::history {

QString codeTableOf(const QString &column)
{
    static const QHash<QString, QString> tables = {
        {QStringLiteral("z_xb"), QStringLiteral("T_DM_GRJBXX00_XB")},
        {QStringLiteral("z_mz"), QStringLiteral("T_DM_GRJBXX00_MZ")},
        {QStringLiteral("z_zzmm"), QStringLiteral("T_DM_GRJBXX00_ZZMM")},
        {QStringLiteral("z_zjlx"), QStringLiteral("T_DM_GRJBXX00_ZJLX")},
        {QStringLiteral("z_first_xl"), QStringLiteral("T_DM_GRJBXX00_XL")},
        {QStringLiteral("z_first_xw"), QStringLiteral("T_DM_GRJBXX00_XW")},
        {QStringLiteral("z_first_sxzy"), QStringLiteral("T_DM_GRJBXX00_SXZY")},
        {QStringLiteral("z_last_xl"), QStringLiteral("T_DM_GRJBXX00_XL")},
        {QStringLiteral("z_last_xw"), QStringLiteral("T_DM_GRJBXX00_XW")},
        {QStringLiteral("z_last_sxzy"), QStringLiteral("T_DM_GRJBXX00_SXZY")},
        {QStringLiteral("z_gzdw"), QStringLiteral("T_DM_GRJBXX00_GZDW")},
        {QStringLiteral("z_yijzgbm"), QStringLiteral("T_DM_GRJBXX00_GZDW")},
        {QStringLiteral("z_erjzgbm"), QStringLiteral("T_DM_GRJBXX00_GZDW")},
        {QStringLiteral("z_sanjzgbm"), QStringLiteral("T_DM_GRJBXX00_GZDW")},
        {QStringLiteral("z_sijzgbm"), QStringLiteral("T_DM_GRJBXX00_GZDW")},
        {QStringLiteral("z_dwxz"), QStringLiteral("T_DM_GRJBXX00_DWXZ")},
        {QStringLiteral("z_cszy"), QStringLiteral("T_DM_GRJBXX00_CSZY")},
        {QStringLiteral("z_sbxl"), QStringLiteral("T_DM_GRJBXX00_ZYJSZG")},
        {QStringLiteral("z_sbzg"), QStringLiteral("T_DM_GRJBXX00_ZYJSZG")},
        {QStringLiteral("z_sbdj"), QStringLiteral("T_DM_GRJBXX00_SBJB")},
        {QStringLiteral("z_sbzy"), QStringLiteral("T_DM_GRJBXX00_CSZY")},
        {QStringLiteral("z_jsfs"), QStringLiteral("T_DM_GRJBXX00_JSFS")},
        {QStringLiteral("z_jsjcj"), QStringLiteral("T_DM_GRJBXX00_ZCCJ")},
        {QStringLiteral("z_wycj"), QStringLiteral("T_DM_GRJBXX00_ZCCJ")},
        {QStringLiteral("z_xrjszg"), QStringLiteral("T_DM_GRJBXX00_ZYJSZG")},
        {QStringLiteral("z_shbz"), QStringLiteral("T_DM_GRJBXX00_SHBZ")},
        {QStringLiteral("z_psbz"), QStringLiteral("T_DM_GRJBXX00_PSBZ")},
        {QStringLiteral("z_zkbz"), QStringLiteral("T_DM_GRJBXX00_ZKBZ")},
    };
    return tables.value(column);
}

bool FieldText::load(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    auto failed = [&] {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (!q.exec(QStringLiteral("SELECT trim(z_fieldname), trim(z_displayname) FROM TABLEFIELD_NAME "
                               "WHERE lower(trim(z_tablename)) = 'grjbxx00'")))
        return failed();
    while (q.next())
        m_captions.insert(q.value(0).toString().toLower(), q.value(1).toString());
    QSet<QString> tables;
    for (const QString &column :
         {QStringLiteral("z_xb"), QStringLiteral("z_mz"), QStringLiteral("z_zzmm"), QStringLiteral("z_zjlx"),
          QStringLiteral("z_first_xl"), QStringLiteral("z_first_xw"), QStringLiteral("z_first_sxzy"),
          QStringLiteral("z_gzdw"), QStringLiteral("z_dwxz"), QStringLiteral("z_cszy"), QStringLiteral("z_sbxl"),
          QStringLiteral("z_sbdj"), QStringLiteral("z_jsfs"), QStringLiteral("z_jsjcj"), QStringLiteral("z_shbz"),
          QStringLiteral("z_psbz"), QStringLiteral("z_zkbz")})
        tables.insert(codeTableOf(column));
    for (const QString &table : tables) {
        if (!q.exec(QStringLiteral("SELECT trim(z_bm), trim(z_mc) FROM %1").arg(table)))
            return failed();
        QHash<QString, QString> &names = m_names[table];
        while (q.next()) {
            if (!names.contains(q.value(0).toString()))
                names.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    return true;
}

QString FieldText::caption(const QString &column) const
{
    const QString caption = m_captions.value(column.toLower());
    return caption.isEmpty() ? column : caption;
}

QString FieldText::display(const QString &column, const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray) {
        const qsizetype size = value.toByteArray().size();
        return size == 0 ? QStringLiteral("无") : QStringLiteral("照片（%1字节）").arg(size);
    }
    const QString text = value.toString();
    const QString table = codeTableOf(column);
    if (table.isEmpty() || text.isEmpty())
        return text;
    const QString name = m_names.value(table).value(text.trimmed());
    return name.isEmpty() ? text : QStringLiteral("%1（%2）").arg(name, text);
}

} // namespace kvam::history
