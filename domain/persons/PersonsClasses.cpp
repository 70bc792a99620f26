#include "domain/persons/PersonsClasses.h"

#include "client/RefektaDBStructure.h"
#include "domain/persons/FotografieDB.h"
#include "frame/ClassRegistry.h"

void registerPersonsClasses(TFrameClassRegistry&)
{
    TRefektaDBStructure::SetPersonPhotoMove(
        [](TADOConnection& connection) { ConvertFotkaOsobyToFotografie(connection); });
}
