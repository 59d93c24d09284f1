"""Operands that the integer conversions treat in particular ways."""


class Index:
    """An integer only through __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IntOnly:
    """Converts through int() but is no integer: it has no __index__."""

    def __init__(self, value=23):
        self.value = value

    def __int__(self):
        return self.value


class RaisingIndex:
    """Raises `exception` from __index__."""

    def __init__(self, exception):
        self.exception = exception

    def __index__(self):
        raise self.exception
