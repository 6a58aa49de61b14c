"""Helpers of the update tool's acceptance tests: reading the tool's page through the accessibility tree."""


def printer_states(windows):
    """The printers' rows of the update page: queue name -> the state its icon says."""
    states = {}
    for top in windows:
        for node in top.walk():
            if node.role in ("label", "image", "icon", "animation") and node.description and node.name:
                states[node.name] = node.description
    return states


# What the update page says when it keeps the window open during a firmware download.
DOWNLOAD_HOLDS_THE_WINDOW = ("A firmware download to the printer is under way. The window will close when it has "
                             "ended, so that the printer is not left with an incomplete firmware.")


def downloads(machine):
    """The firmware downloads ("Df") the printer's journal holds, in order."""
    return [e for e in machine.journal_entries() if e.get("kind") == "data" and e.get("text", "").startswith("Df;")]
