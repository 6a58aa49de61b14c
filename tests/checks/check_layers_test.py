#!/usr/bin/python3
"""The include-direction check reports an include against the table, and an owned table named outside its store,
and nothing else (a small tree of its own)."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as out:
        out.write(text)


with tempfile.TemporaryDirectory() as root:
    write(root, "platform/include/platform/Event.h", "#pragma once\n#include <string>\n")
    write(root, "lib/KyvBase/include/KyvBase.h", '#pragma once\n#include "platform/Event.h"\n')
    write(root, "KAS/TarnSvc/Include/Print/PrintThing.h", '#pragma once\n#include "JsonRpc/Rpc.h"\n')
    write(root, "KAS/TarnSvc/Include/JsonRpc/Rpc.h", "#pragma once\n")
    write(root, "KAS/TarnSvc/src/App/Main.cpp", '#include "PrintThing.h"\n#include "Rpc.h"\n')
    write(root, "emulator/tests/Fixture.h", '#include "TempRoot.h"\n')
    write(root, "tests/support/TempRoot.h", '#pragma once\n#include "platform/Event.h"\n')
    write(root, "KAS/QuillonSvc/PipeListener/IFlow.h", "#pragma once\n")
    write(root, "KAS/QuillonSvc/ExtCom/Flow.h", '#pragma once\n#include "PipeListener/IFlow.h"\n')
    write(root, "common/Status.cpp", "#include <platform/Event.h>\n#include <gtest/gtest.h>\n")
    write(root, "KAS/properties/Include/ISheet.h", "#pragma once\n")
    write(root, "KAS/properties/Shared/Frame.h", '#pragma once\n#include "ISheet.h"\n')
    write(root, "KAS/properties/CoreSheetUI/Sheet.h", '#pragma once\n#include "ISheet.h"\n#include "Frame.h"\n')
    write(root, "KAS/properties/PagesView1/tests/PagesTest.cpp", '#include "Sheet.h"\n')
    write(root, "common/qtkit/Wait.h", '#pragma once\n#include "platform/Event.h"\n')
    write(root, "genericwizard/WzCommon/WaitBox.h", '#pragma once\n#include "qtkit/Wait.h"\n')
    write(root, "common/qtkit/Kit.h", '#pragma once\n#include "platform/Event.h"\n')
    write(root, "KAS/properties/DKyvUIP/Logger.h", '#pragma once\n#include "qtkit/Kit.h"\n')
    # The hosts' shared layer; the centre window reaches it and the contracts, its tests the dialog's test helpers.
    write(root, "KAS/properties/Host/HostLog.h", '#pragma once\n#include "ISheet.h"\n#include "qtkit/Kit.h"\n')
    write(root, "KAS/properties/DKyvUIP/Dialog.cpp", '#include "HostLog.h"\n#include "Logger.h"\n')
    write(root, "KAS/properties/tests/support/UiHelp.h", '#pragma once\n#include "TempRoot.h"\n')
    write(root, "KAS/QuillonUI/Window.cpp", '#include "../properties/Host/HostLog.h"\n#include "ISheet.h"\n')
    write(root, "KAS/QuillonUI/tests/WindowTest.cpp", '#include "HostLog.h"\n#include "UiHelp.h"\n')
    # Two headers of one name: a bare quoted include of the one beside it, or one that names its folder.
    write(root, "KAS/QuillonSvc/Logger/ILog.h", "#pragma once\n")
    write(root, "KAS/properties/Include/ILog.h", "#pragma once\n")
    write(root, "KAS/QuillonSvc/Logger/Log.cpp", '#include "ILog.h"\n')
    write(root, "KAS/QuillonSvc/Service/Svc.cpp", '#include "Logger/ILog.h"\n')
    # The job table: its store names it, a test plants a row in it, other names only begin alike.
    write(root, "platform/src/spooler/JobStore.cpp", 'const char* kRead = "SELECT state FROM spl_jobs";\n')
    write(root, "platform/src/spooler/JobStore.h", "// the job rows (spl_jobs)\n")
    write(root, "platform/tests/spooler/DeliveryTest.cpp", 'const char* kPlant = "UPDATE spl_jobs SET state = 2";\n')
    write(root, "platform/src/spooler/Tables.cpp", 'const char* kIndex = "spl_jobs_printer"; // spl_jobsx\n')
    ok = subprocess.run([SCRIPT, root], capture_output=True, text=True)
    if ok.returncode != 0:
        sys.exit("a tree that follows the table was refused:\n" + ok.stdout)

    # The ground includes a library above it; one service includes another; a folder of the centre includes
    # one of a layer above it; common includes a library above it in angle brackets; a plug-in of the properties
    # dialog includes another plug-in's header, and its shared library one of the host's; the window programs' kit
    # includes a wizard's file and the host, and a library below the windows includes the kit; a header of two
    # places is named bare from another folder, or in angle brackets (not looked up beside the file first).
    write(root, "platform/src/core/Event.cpp", '#include "platform/Event.h"\n#include "KyvBase.h"\n')
    write(root, "KAS/TarnSvc/src/Cmd/Cmd.cpp", '#include "PrintThing.h"\n#include "Rpc.h"\n')
    write(root, "KAS/QuillonSvc/GloNot/Listener.cpp", '#include "ExtCom/Flow.h"\n#include "PipeListener/IFlow.h"\n')
    write(root, "common/Status.cpp", "#include <platform/Event.h>\n#include <gtest/gtest.h>\n#include <KyvBase.h>\n")
    write(root, "KAS/properties/PagesView1/Pages.cpp", '#include "ISheet.h"\n#include "CoreSheetUI/Sheet.h"\n')
    write(root, "KAS/properties/DKyvUIP/Host.h", "#pragma once\n")
    write(root, "KAS/properties/Shared/Reader.cpp", '#include "Frame.h"\n#include "Host.h"\n')
    write(root, "common/qtkit/Wait.cpp", '#include "qtkit/Wait.h"\n#include "WzCommon/WaitBox.h"\n')
    write(root, "common/qtkit/Kit.cpp", '#include "qtkit/Kit.h"\n#include "Host.h"\n')
    write(root, "lib/KyvBase/src/Base.cpp", '#include "KyvBase.h"\n#include <qtkit/Kit.h>\n')
    write(root, "KAS/QuillonSvc/Service/Run.cpp", '#include "Logger/ILog.h"\n#include "ILog.h"\n')
    write(root, "KAS/QuillonSvc/Logger/Sink.cpp", "#include <ILog.h>\n")
    # The centre window includes a plug-in's header and one of the dialog's host; its test a plug-in's test
    # helper; the hosts' shared layer includes the dialog's host.
    write(root, "KAS/properties/CoreSheetUI/tests/SheetHelp.h", "#pragma once\n")
    write(root, "KAS/QuillonUI/Menus.cpp", '#include "../properties/CoreSheetUI/Sheet.h"\n#include "Logger.h"\n')
    write(root, "KAS/QuillonUI/tests/MenusTest.cpp", '#include "SheetHelp.h"\n')
    write(root, "KAS/properties/Host/Files.cpp", '#include "HostLog.h"\n#include "Host.h"\n')
    # The delivery and a tool of the spooler read the job table themselves, beside its store.
    write(root, "platform/src/spooler/Delivery.cpp", '#include "platform/Event.h"\nconst char* q = "FROM spl_jobs j";\n')
    write(root, "platform/tools/spooler/kyvspool.cpp", 'const char* q = "DELETE FROM spl_jobs";\n')
    bad = subprocess.run([SCRIPT, root], capture_output=True, text=True)
    lines = bad.stdout.splitlines()
    expected = [
        "KAS/QuillonSvc/GloNot/Listener.cpp:1: folder GloNot of KAS/QuillonSvc may not include ExtCom/Flow.h (ExtCom)",
        "KAS/QuillonSvc/Logger/Sink.cpp:1: ILog.h may be any of KAS/QuillonSvc/Logger/ILog.h, "
        "KAS/properties/Include/ILog.h; name its folder",
        "KAS/QuillonSvc/Service/Run.cpp:2: ILog.h may be any of KAS/QuillonSvc/Logger/ILog.h, "
        "KAS/properties/Include/ILog.h; name its folder",
        "KAS/QuillonUI/Menus.cpp:1: KAS/QuillonUI may include only Include, Host of KAS/properties, not "
        "../properties/CoreSheetUI/Sheet.h (CoreSheetUI)",
        "KAS/QuillonUI/Menus.cpp:2: KAS/QuillonUI may include only Include, Host of KAS/properties, not Logger.h (DKyvUIP)",
        "KAS/QuillonUI/tests/MenusTest.cpp:1: KAS/QuillonUI may include only Include, Host, tests of KAS/properties, not "
        "SheetHelp.h (CoreSheetUI)",
        "KAS/TarnSvc/src/Cmd/Cmd.cpp:1: area Cmd of KAS/TarnSvc may not include PrintThing.h (Print)",
        "KAS/properties/Host/Files.cpp:2: layer Host of KAS/properties may not include Host.h (DKyvUIP)",
        "KAS/properties/PagesView1/Pages.cpp:2: layer PagesView1 of KAS/properties may not include CoreSheetUI/Sheet.h (CoreSheetUI)",
        "KAS/properties/Shared/Reader.cpp:2: layer Shared of KAS/properties may not include Host.h (DKyvUIP)",
        "common/Status.cpp:3: common may not include KyvBase.h (lib/KyvBase)",
        "common/qtkit/Kit.cpp:2: common/qtkit may not include Host.h (KAS/properties)",
        "common/qtkit/Wait.cpp:2: common/qtkit may not include WzCommon/WaitBox.h (genericwizard)",
        "lib/KyvBase/src/Base.cpp:2: lib/KyvBase may not include qtkit/Kit.h (common/qtkit)",
        "platform/src/core/Event.cpp:2: platform may not include KyvBase.h (lib/KyvBase)",
        "platform/src/spooler/Delivery.cpp:2: only platform/src/spooler/JobStore.h, platform/src/spooler/JobStore.cpp "
        "may name the table spl_jobs",
        "platform/tools/spooler/kyvspool.cpp:1: only platform/src/spooler/JobStore.h, platform/src/spooler/JobStore.cpp "
        "may name the table spl_jobs",
    ]
    if bad.returncode != 1 or sorted(lines) != expected:
        sys.exit(f"exit {bad.returncode}, reported:\n{bad.stdout}\nexpected:\n" + "\n".join(expected))
print("ok")
