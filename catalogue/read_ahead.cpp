/*
 * Resolves the catalogue path on the constructing thread, then parses on another.
 */
#include "catalogue/read_ahead.h"

#include "catalogue/catalogue.h"
#include "platform/ini_cache.h"

namespace korvelin::catalogue {

ReadAhead::ReadAhead() : m_thread([catalogue = path()] { (void)ini_cache::current(catalogue); })
{
}

} // namespace korvelin::catalogue
