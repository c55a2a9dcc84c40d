(
(
z_xb = 2
and z_csrq >= '1980-01-01'
and z_sbdj in (1, 2)
)
)
