#include "upload/upload_text.h"

#include "catalogue/catalogue.h"
#include "platform/ini_document.h"

namespace korvelin::upload {

QByteArray uploadText(const IniDocument &catalogue, QByteArrayView section)
{
    QByteArray text = '[' + section.toByteArray() + ']';
    for (const QByteArray &key : catalogue.keyNames(section)) {
        // The marker of a user-made definition means nothing to the maker.
        if (key == catalogue::kNewIniKey)
            continue;
        text += "\\n" + key + '=' + catalogue.readString(section, key, "");
    }
    return text;
}

} // namespace korvelin::upload
