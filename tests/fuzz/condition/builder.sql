(z_xm LIKE "%уе%" ) AND (z_csrq > #1980-01-01#)
OR (z_sbzg = "0807")
