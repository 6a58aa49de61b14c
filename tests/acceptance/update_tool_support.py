"""Helpers of the update tool's acceptance tests: reading the tool's page through the accessibility tree."""


def printer_states(windows):
    """The printers' rows of the update page: queue name -> the state its icon says."""
    states = {}
    for top in windows:
        for node in top.walk():
            if node.role in ("label", "image", "icon", "animation") and node.description and node.name:
                states[node.name] = node.description
    return states
