/*
 * Opens an .xlsx workbook as a zip archive with libzip and parses its XML parts with pugixml. The
 * constructor reads the style table and shared strings once and lists the sheet names from
 * xl/workbook.xml; sheet() parses one worksheet part on each call and resolves each cell's string
 * index and style index against those tables. Any failure leaves data empty instead of throwing:
 * ok() turns false and sheet() returns nullopt. The reader owns the archive handle and closes it
 * on destruction, so copying is deleted.
 */
#pragma once

// Reads back what a test needs from an .xlsx workbook: sheet names, cell values with their
// number formats, and column widths.

#include <QMap>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>
#include <zip.h>

#include <optional>
#include <string>

// One cell as read back: numbers keep their written text, and numberFormat is the custom format
// code, or for a built-in format its id as decimal text, e.g. id 0 becomes "0".
struct XlsxCell {
    QString value;     // the text, or the number as written
    bool text = false; // a string cell
    QString numberFormat;
    bool centred = false;
};

// QMap orders its keys as strings, so iteration goes A10, A11, and so on, before A9, not in sheet
// order.
struct XlsxSheet {
    QMap<QString, XlsxCell> cells; // by reference, "A10"
    QMap<int, double> widths;      // by 1-based column
};

class XlsxReader {
public:
    explicit XlsxReader(const QString& path) {
        int error = 0;
        // The libzip error code is not read; a null handle makes every later query come back
        // empty.
        m_zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        if (m_zip == nullptr) {
            return;
        }
        loadStyles();
        loadSharedStrings();
        pugi::xml_document workbook;
        if (parse("xl/workbook.xml", workbook)) {
            for (auto sheet : workbook.child("workbook").child("sheets").children("sheet")) {
                m_sheetNames << QString::fromUtf8(sheet.attribute("name").value());
            }
        }
    }
    ~XlsxReader() {
        if (m_zip != nullptr) {
            zip_close(m_zip);
        }
    }
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    [[nodiscard]] bool ok() const { return m_zip != nullptr && !m_sheetNames.isEmpty(); }
    [[nodiscard]] QStringList sheetNames() const { return m_sheetNames; }

    [[nodiscard]] std::optional<XlsxSheet> sheet(int index) const {
        pugi::xml_document doc;
        // Index 0 reads the part named xl/worksheets/sheet1.xml.
        if (!parse("xl/worksheets/sheet" + std::to_string(index + 1) + ".xml", doc)) {
            return std::nullopt;
        }
        XlsxSheet sheet;
        const auto root = doc.child("worksheet");
        for (auto col : root.child("cols").children("col")) {
            // A col element covers min to max inclusive: min 2, max 4 gives columns 2, 3 and 4 the
            // same width.
            for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c) {
                sheet.widths[c] = col.attribute("width").as_double();
            }
        }
        for (auto row : root.child("sheetData").children("row")) {
            for (auto c : row.children("c")) {
                XlsxCell cell;
                const std::string type = c.attribute("t").value();
                if (type == "s") {
                    cell.text = true;
                    // A shared-string index not in the table gives an empty value.
                    cell.value = m_strings.value(c.child("v").text().as_int());
                } else if (type == "inlineStr" || type == "str") {
                    cell.text = true;
                    cell.value =
                        QString::fromUtf8(type == "str" ? c.child("v").text().get()
                                                        : c.child("is").child("t").text().get());
                } else {
                    cell.value = QString::fromUtf8(c.child("v").text().get());
                }
                // A cell with no s attribute reads as style 0, so it takes the first xf's format
                // when styles were loaded; without styles no index is in range.
                const int style = c.attribute("s").as_int();
                if (style >= 0 && style < m_formats.size()) {
                    cell.numberFormat = m_formats.at(style);
                    cell.centred = m_centred.at(style);
                }
                sheet.cells[QString::fromUtf8(c.attribute("r").value())] = cell;
            }
        }
        return sheet;
    }

private:
    bool parse(const std::string& name, pugi::xml_document& doc) const {
        zip_stat_t st;
        // zip_stat gives the entry's size, so the whole part is read in one call and parsed only
        // if every byte arrived.
        if (m_zip == nullptr || zip_stat(m_zip, name.c_str(), 0, &st) != 0) {
            return false;
        }
        zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
        if (file == nullptr) {
            return false;
        }
        std::string data(st.size, '\0');
        const auto read = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        return read == static_cast<zip_int64_t>(st.size) &&
               doc.load_buffer(data.data(), data.size());
    }

    void loadStyles() {
        pugi::xml_document doc;
        if (!parse("xl/styles.xml", doc)) {
            return;
        }
        QMap<int, QString> custom;
        for (auto fmt : doc.child("styleSheet").child("numFmts").children("numFmt")) {
            custom[fmt.attribute("numFmtId").as_int()] =
                QString::fromUtf8(fmt.attribute("formatCode").value());
        }
        // xf entries are taken in order so their position equals a cell's s index; m_formats and
        // m_centred grow together and stay the same length.
        for (auto xf : doc.child("styleSheet").child("cellXfs").children("xf")) {
            const int id = xf.attribute("numFmtId").as_int();
            m_formats << (custom.contains(id) ? custom[id] : QString::number(id));
            m_centred << (std::string(xf.child("alignment").attribute("horizontal").value()) ==
                          "center");
        }
    }

    void loadSharedStrings() {
        pugi::xml_document doc;
        if (!parse("xl/sharedStrings.xml", doc)) {
            return;
        }
        int i = 0;
        // Strings are numbered by their position in the file, matching the index a cell of type s
        // stores.
        for (auto si : doc.child("sst").children("si")) {
            m_strings[i++] = QString::fromUtf8(si.child("t").text().get());
        }
    }

    zip_t* m_zip = nullptr;
    QStringList m_sheetNames;
    QStringList m_formats;
    QList<bool> m_centred;
    QMap<int, QString> m_strings;
};
