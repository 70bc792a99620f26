#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>

// A reviewable text form of a configuration container, in which the files
// that ship beside the programs are kept in the source tree and from which
// the build writes their stream form. One element per entry:
//
//     Name = "text"                      String (\" \\ \r \n \t escapes;
//                                        adjacent quoted parts are joined)
//     Name = true | false                Boolean
//     Name = 12 | -3                     Integer
//     Name = float 1.5                   Float
//     Name = datetime "2024-03-05 14:30:00"   DateTime (or datetime 45356.6)
//     Name = binary "0a1bff"             binary object, in hexadecimal
//     Name { ... }                       container sorted by name
//     Name [ ... ]                       container in the order written
//
// A name is a run of letters, digits and "_", or a quoted text. Entries are
// separated by blanks or line breaks; "#" starts a comment up to the end of
// the line.

// The entries of the text as the children of a new sorted root container.
// Raises TGContainerException with the source name and the line of the first
// error; two equal names in a sorted container are an error.
TGContainerPtr ReadContainerText(const QString& text, const QString& sourceName);
// The children of a container in that form; reading it back gives an equal tree.
QString WriteContainerText(const TGConfigurationContainer& root);
