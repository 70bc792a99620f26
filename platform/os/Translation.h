#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Message catalogues in GNU gettext form: <locale folder>/<code>/LC_MESSAGES/default.mo.
// The source texts are the programs' Czech texts; a text without an entry in
// the catalogue of the language in use stays as it is.

// Where the catalogues lie; by default the "locale" folder beside the program.
void SetLocaleFolder(const QString& folder);
QString LocaleFolder();

// Switches to the catalogue of a language code ("en", "sk"); a language with no
// catalogue leaves every text untranslated. The default language is Czech.
void UseLanguage(const QString& code);
QString GetCurrentLanguage();

// Translation of a text in code.
QString _(const QString& text);
QString gettext(const QString& text);

// The walk over an object and its children that translates their text
// properties, as forms are translated when they are created.
using TTranslationClassHandler = std::function<void(QObject* object)>;

// Objects of the class (by its class name, descendants included) are never
// translated, nor is anything inside them.
void TP_GlobalIgnoreClass(const QString& className);
// The property is never translated on the class and its descendants.
void TP_GlobalIgnoreClassProperty(const QString& className, const QString& propertyName);
// Objects of the class are translated by the handler instead of the property walk.
void TP_GlobalHandleClass(const QString& className, TTranslationClassHandler handler);

void TranslateComponent(QObject* root);
// The text properties of one object only, for handlers that walk on their own.
void TranslateProperties(QObject* object);

// Whether the class chain of the object contains the name; stable names of
// our own classes go through their meta-object class names.
bool ObjectInheritsName(const QObject* object, const QString& className);
