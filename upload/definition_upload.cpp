// Placeholder until the upload lands.
#include "upload/definition_upload.h"
namespace korvelin::upload {
void sendDefinition(const QString &, HttpClient &) {}
}
