// The image code's host in the program: the open installation's document, and the controller
// password of the program settings for new images.
#include "application/ProgramImageHost.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"

QString CProgramImageHost::DefaultControllerPassword() {
    return theApp.m_acbProgramSetting.m_strDefaultControllerPassword;
}

QStringList CProgramImageHost::ControllerImagePaths() {
    CCVDoc* doc = GetOpenDoc();
    return doc ? doc->ControllerImagePaths() : QStringList();
}

bool CProgramImageHost::HasProgrammingData(uint8_t network, uint8_t node) {
    CCVDoc* doc = GetOpenDoc();
    return doc && doc->HasNodeCommand(network, node);
}
